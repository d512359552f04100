/*
 * Tests Decimal, an exact rational built on GMP's mpq_class. It covers parsing decimal text,
 * conversion from a double through its shortest text, and exact arithmetic and comparison. It also
 * covers conversion back to the nearest double, including below the normal range and on overflow.
 * Expected values are written as exact ratios, so any rounding shows up as an inequality.
 */
#include "utils/decimal.h"
#include "utils/number_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tillora {

// Lets gtest print a failing Decimal through its text form.
void PrintTo(const Decimal &d, std::ostream *os)
{
    *os << d.toString().toStdString();
}

namespace {

// Exact numerator over denominator; mpq_class keeps it as a rational, so ratio(2, 4) equals
// ratio(1, 2).
Decimal ratio(long numerator, long denominator)
{
    return Decimal(mpq_class(numerator, denominator));
}

// 2 to the power e as an exact rational.
Decimal powerOfTwo(long e)
{
    // Shifts 1 left by the size of e in bits and takes the reciprocal when e is negative, so e =
    // -3 gives 1/8. No floating point is involved, so exponents far below the double range stay
    // exact.
    mpz_class p = 1;
    mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(e < 0 ? -e : e));
    return Decimal(e < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p));
}

struct ParseCase {
    const char *text;
    Decimal value;
};

TEST(DecimalParse, ReadsDecimalTextExactly)
{
    // Exponents, a missing integer or fraction part and leading zeros are accepted, so 007.250 is
    // 29/4, and -0.0 equals zero.
    const ParseCase cases[] = {
        {"12.5", ratio(25, 2)},
        {"-0.1", ratio(-1, 10)},
        {"+3", Decimal(3)},
        {"0.30000000000000004", Decimal(mpq_class("30000000000000004/100000000000000000"))},
        {"1e+21", Decimal(mpq_class("1000000000000000000000"))},
        {"1.5e-7", ratio(3, 20000000)},
        {"2E3", Decimal(2000)},
        {".5", ratio(1, 2)},
        {"5.", Decimal(5)},
        {"007.250", ratio(29, 4)},
        {"-0.0", Decimal(0)},
    };
    for (const auto &c : cases) {
        const auto parsed = Decimal::parse(QLatin1String(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
}

TEST(DecimalParse, RefusesTextThatIsNoDecimal)
{
    // Refused: no digits, a dangling exponent, surrounding spaces, a comma as decimal mark, two
    // signs, hex, NaN, Infinity and exponents as large as ±100001.
    const char *cases[] = {"", ".", "-", "e5", "1e", "1e+", " 1", "1 ", "1,5", "+-1", "0x10", "NaN", "Infinity",
                           "1e100001", "1e-100001", "\xd9\xa1"};
    for (const char *text : cases)
        EXPECT_EQ(Decimal::parse(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(DecimalFromDouble, TakesTheShortestTextNotTheBinaryValue)
{
    // 0.1 becomes exactly 1/10 because its shortest text is read, not the binary value of the
    // double.
    EXPECT_EQ(Decimal::fromDouble(0.1), ratio(1, 10));
    EXPECT_EQ(Decimal::fromDouble(-12.5), ratio(-25, 2));
    EXPECT_EQ(Decimal::fromDouble(1e21), Decimal::parse("1e21"));
    EXPECT_EQ(Decimal::fromDouble(std::nan("")), std::nullopt);
    EXPECT_EQ(Decimal::fromDouble(std::numeric_limits<double>::infinity()), std::nullopt);
    // NaN and the infinities give nullopt, which fromDoubleOrZero turns into zero.
    EXPECT_EQ(Decimal::fromDoubleOrZero(-std::numeric_limits<double>::infinity()), Decimal(0));
    EXPECT_EQ(Decimal::fromDoubleOrZero(2.5), ratio(5, 2));
}

TEST(DecimalFromDouble, EqualsReadingShortestTextAcrossTheRange)
{
    const double cases[] = {0.0, -0.0, 1.0, 0.30000000000000004, 20.000000000000014, 123456789012345680.0,
                            9007199254740993.0, 1e-7, 1.5e-300, 5e-324, 2.2250738585072014e-308,
                            1.7976931348623157e308, -98765.4321, 1e21, 123e-20};
    // fromDouble must agree with parsing shortestText for zeros, subnormals, the largest double
    // and values near 2^53.
    for (double v : cases)
        EXPECT_EQ(Decimal::fromDouble(v), Decimal::parse(shortestText(v))) << shortestText(v).toStdString();
}

TEST(DecimalArithmetic, IsExact)
{
    const Decimal tenth = *Decimal::fromDouble(0.1);
    const Decimal fifth = *Decimal::fromDouble(0.2);
    // The exact sum avoids the binary 0.30000000000000004, and converting back gives the double
    // 0.3.
    EXPECT_EQ(tenth + fifth, ratio(3, 10));
    EXPECT_EQ((tenth + fifth).toDouble(), 0.3);
    EXPECT_EQ(fifth - tenth, tenth);
    EXPECT_EQ(tenth * fifth, ratio(1, 50));
    EXPECT_EQ(Decimal(1) / Decimal(3) * Decimal(3), Decimal(1));
    EXPECT_EQ(-tenth, ratio(-1, 10));

    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += tenth;
    EXPECT_EQ(sum, Decimal(1));

    // Net price inside a gross 10.00 at 5 %.
    const Decimal net = Decimal(10) * Decimal(100) / (Decimal(100) + Decimal(5));
    // 10 × 100 / 105 = 1000/105 = 200/21, which leaves 10/21 as the VAT part.
    EXPECT_EQ(net, ratio(200, 21));
    EXPECT_EQ(Decimal(10) - net, ratio(10, 21));
}

TEST(DecimalArithmetic, DivisionByZeroThrows)
{
    EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
    // A zero divisor throws even when it comes from subtracting equal values.
    EXPECT_THROW(Decimal(1) / (ratio(1, 10) - ratio(1, 10)), std::domain_error);
}

TEST(DecimalArithmetic, Compares)
{
    EXPECT_LT(ratio(1, 3), ratio(1, 2));
    EXPECT_GT(ratio(-1, 3), ratio(-1, 2));
    EXPECT_EQ(ratio(2, 4), ratio(1, 2));
    // Sixteen threes are not one third, since the comparison is exact.
    EXPECT_NE(ratio(1, 3), *Decimal::parse("0.3333333333333333"));
    // Negative zero compares equal to zero.
    EXPECT_LE(Decimal(0), *Decimal::parse("-0"));
}

TEST(DecimalToDouble, GivesTheNearestDouble)
{
    // The quotient of two small integers as a double is correctly rounded by IEEE division, so it is
    // the reference. Several of these lie above the truncated value.
    const std::pair<long, long> quotients[] = {{2, 3}, {1, 3}, {200, 21}, {10, 21}, {1, 10}, {-2, 3}, {7, 9},
                                               {1000, 7}, {1, 1000003}};
    for (const auto &[n, d] : quotients)
        EXPECT_EQ(ratio(n, d).toDouble(), double(n) / double(d)) << n << "/" << d;

    EXPECT_EQ(Decimal::parse("0.30000000000000004")->toDouble(), 0.1 + 0.2);
    // The largest finite double converts back without overflowing.
    EXPECT_EQ(Decimal::parse("1.7976931348623157e308")->toDouble(), std::numeric_limits<double>::max());
    EXPECT_EQ(Decimal().toDouble(), 0.0);
}

TEST(DecimalToDouble, RoundsOnceBelowTheNormalRange)
{
    const double tiny = std::numeric_limits<double>::denorm_min(); // 2^-1074
    EXPECT_EQ(Decimal::parse("4.9406564584124654e-324")->toDouble(), tiny);
    // Exactly half of the smallest step goes to even (zero); 1.5 steps go to 2 steps.
    EXPECT_EQ(powerOfTwo(-1075).toDouble(), 0.0);
    EXPECT_EQ((Decimal(3) * powerOfTwo(-1075)).toDouble(), 2 * tiny);
    // Just above half a step: rounding to 53 bits first would land on the tie and then on zero.
    EXPECT_EQ(((Decimal(1) + powerOfTwo(-60)) * powerOfTwo(-1075)).toDouble(), tiny);
    // The negative value rounds to -tiny, the mirror of the positive case.
    EXPECT_EQ((-(Decimal(1) + powerOfTwo(-60)) * powerOfTwo(-1075)).toDouble(), -tiny);
}

TEST(DecimalToDouble, OverflowsToInfinity)
{
    // Beyond the largest finite double the conversion gives a signed infinity.
    EXPECT_EQ(Decimal::parse("1e309")->toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Decimal::parse("-1e309")->toDouble(), -std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace tillora

/*
 * Pins the low-level number text helpers. They give the shortest round-trip text of a double and
 * fixed-point text rounded from the exact binary value. roundToFixed reads that fixed text back as
 * a double, and parseDouble is a strict parse from text. Each finite shortest text is also fed
 * back through parseDouble, so these two must agree.
 */
#include "utils/number_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tillora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
    double value;
    const char *text;
};

// Whole values keep ".0", and digits stay plain up to 1e20. From 1e21 up and below 1e-6 an
// exponent is used. -0.0 keeps its sign, and non-finite values print as NaN, Infinity or
// -Infinity.
TEST(ShortestText, IsTheShortestRoundTripWithPointZeroOnWholeValues)
{
    const TextCase cases[] = {
        {10.0, "10.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-3.0, "-3.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e22, "1.5e+22"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shortestText(c.value), QLatin1String(c.text)) << c.text;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(parseDouble(shortestText(c.value)), c.value) << c.text;
        }
    }
}

struct FixedCase {
    double value;
    int digits;
    const char *text;
};

TEST(ToFixed, RoundsTheExactBinaryValueWithTiesAwayFromZero)
{
    // Only true ties round away from zero: 0.125 is exact and gives 0.13. The doubles for 2.675,
    // 1.005 and 1.45 lie slightly low, so they round down. -0.001 keeps its sign as "-0.00". Past
    // 1e15 the text is the mark, even for the next double up.
    const FixedCase cases[] = {
        {0.125, 2, "0.13"},   // an exact tie: printf would give 0.12
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {-2.5, 0, "-3"},
        {2.675, 2, "2.67"},   // the double lies below 2.675
        {1.005, 2, "1.00"},
        {0.005, 2, "0.01"},   // the double lies above 0.005
        {1.45, 1, "1.4"},
        {10.0, 2, "10.00"},
        {9.523809523809524, 2, "9.52"},
        {0.0, 2, "0.00"},
        {-0.001, 2, "-0.00"},
        {123.456, 0, "123"},
        {0.1, 20, "0.10000000000000000555"},
        // The limits of the fields and of what is shown: plain digits up to 1e15, a mark beyond.
        {999999999.99, 2, "999999999.99"},
        {-999999999.99, 2, "-999999999.99"},
        {1e9, 2, "1000000000.00"},
        {1e15, 2, "1000000000000000.00"},
        {1.0000000000000002e15, 2, "out of range"},
        {1e29, 2, "out of range"},
        {1e308, 0, "out of range"},
        {std::nan(""), 2, "out of range"},
        {kInf, 2, "out of range"},
        {-kInf, 2, "out of range"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toFixed(c.value, c.digits), QLatin1String(c.text)) << c.value << " to " << c.digits;
}

TEST(ToFixed, RefusesDigitsOutsideTheRange)
{
    // The number of digits must be 0 to 20 inclusive.
    EXPECT_THROW(toFixed(1.0, -1), std::out_of_range);
    EXPECT_THROW(toFixed(1.0, 21), std::out_of_range);
    EXPECT_NO_THROW(toFixed(1.0, 20));
}

TEST(RoundToFixed, ReadsTheFixedTextBack)
{
    // The result is parsed from toFixed's text. Values whose text is the mark come back unchanged.
    EXPECT_EQ(roundToFixed(0.125, 2), 0.13);
    EXPECT_EQ(roundToFixed(2.675, 2), 2.67);
    EXPECT_EQ(roundToFixed(0.4761904761904762, 2), 0.48);
    EXPECT_EQ(roundToFixed(13.043478260869565, 2), 13.04);
    // Beyond what is shown as a figure the rounding still holds; values without decimals pass through.
    EXPECT_EQ(roundToFixed(1e16 + 2, 2), 1e16 + 2);
    EXPECT_EQ(roundToFixed(1e300, 2), 1e300);
    EXPECT_EQ(roundToFixed(kInf, 2), kInf);
    EXPECT_TRUE(std::isnan(roundToFixed(std::nan(""), 2)));
}

struct ParseCase {
    const char *text;
    std::optional<double> value;
};

TEST(ParseDouble, ReadsNumbersAndRefusesEverythingElse)
{
    // Spaces around the number are allowed. Trailing letters, a comma and lower-case "nan" are
    // not.
    const ParseCase cases[] = {
        {"12.5", 12.5},
        {"7.10", 7.1},
        {" 7 ", 7.0},
        {"-0.1", -0.1},
        {"1e-7", 1e-7},
        {"1E+21", 1e21},
        {".5", 0.5},
        {"0.30000000000000004", 0.1 + 0.2},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"null", std::nullopt},
        {"nan", std::nullopt},
        {"\xd9\xa1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDouble(QString::fromUtf8(c.text)), c.value) << c.text;

    // NaN sits outside the table because an optional holding NaN never compares equal.
    const auto nan = parseDouble("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

} // namespace
} // namespace tillora

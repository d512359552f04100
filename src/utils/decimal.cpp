#include "utils/decimal.h"

#include <cmath>
#include <stdexcept>

#include <QRegularExpression>
#include <mpfr.h>

#include "utils/number_text.h"

namespace tillora {

namespace {
// Keeps a hostile exponent from asking GMP for a gigantic power of ten.
constexpr long kMaxExponent = 100000;
} // namespace

Decimal::Decimal(const mpq_class &value) : value_(value)
{
    // Reduces to lowest terms so equal values share one form: 2/4 becomes 1/2.
    value_.canonicalize();
}

Decimal::Decimal(long integer) : value_(integer) {}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    // Refuses text without a digit, such as "." or "-e5", while "5." and ".5" pass.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    long exponent = 0;
    if (m.capturedLength(4) > 0) {
        bool ok = false;
        exponent = m.captured(4).toLong(&ok);
        if (!ok || exponent > kMaxExponent || exponent < -kMaxExponent)
            return std::nullopt;
    }
    // Each fraction digit moves the decimal point: "1.25e2" gives digits "125" and exponent 2-2=0,
    // so 125; "0.050" gives "0050" and -3, so 50/1000, reduced to 1/20.
    exponent -= long(fraction.size());

    const QString digits = whole + fraction;
    mpz_class numerator(digits.toStdString(), 10);
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
    mpq_class value;
    if (exponent >= 0)
        value = mpq_class(numerator * power);
    else
        value = mpq_class(numerator, power);
    if (m.captured(1) == QLatin1String("-"))
        value = -value;
    return Decimal(value);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The number shortestText writes, built from its digits without going through the text.
    const ShortestDigits d = shortestDigits(value);
    mpz_class numerator;
    // Reads d.digits as a single unsigned word in native byte order.
    mpz_import(numerator.get_mpz_t(), 1, 1, sizeof d.digits, 0, 0, &d.digits);
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(d.exponent < 0 ? -d.exponent : d.exponent));
    mpq_class result = d.exponent >= 0 ? mpq_class(numerator * power) : mpq_class(numerator, power);
    if (d.negative)
        result = -result;
    return Decimal(result);
}

Decimal Decimal::fromDoubleOrZero(double value)
{
    return fromDouble(value).value_or(Decimal());
}

double Decimal::toDouble() const
{
    // Rounding to 53 bits alone would round twice for subnormal results, so the exponent range of
    // binary64 is set for the conversion and the result subnormalized.
    const mpfr_exp_t oldMin = mpfr_get_emin();
    const mpfr_exp_t oldMax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t x;
    mpfr_init2(x, 53);
    int ternary = mpfr_set_q(x, value_.get_mpq_t(), MPFR_RNDN);
    // Values beyond the exponent range become infinity or zero here, and mpfr_subnormalize then
    // rounds tiny results to the fewer bits a subnormal holds.
    ternary = mpfr_check_range(x, ternary, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    const double result = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    // The previous exponent range is set back so other MPFR use keeps its own.
    mpfr_set_emin(oldMin);
    mpfr_set_emax(oldMax);
    return result;
}

QString Decimal::toString() const
{
    // get_str writes "num/den", or only the numerator when the denominator is 1: "1/20", "-3".
    return QString::fromStdString(value_.get_str());
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        throw std::domain_error("Decimal division by zero");
    return Decimal(mpq_class(a.value_ / b.value_));
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    value_ += other.value_;
    return *this;
}

} // namespace tillora

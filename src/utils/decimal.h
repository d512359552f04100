#pragma once

#include <compare>
#include <optional>

#include <QString>
#include <gmpxx.h>

namespace tillora {

// An exact rational number for money arithmetic: values enter through their decimal text, every
// operation is exact, and a result leaves as the nearest double.
class Decimal {
public:
    Decimal() = default;
    explicit Decimal(const mpq_class &value);
    explicit Decimal(long integer);

    // Decimal text such as "12.5", "-0.1", "1e+21", "1.5e-7", ".5" or "5.", read exactly.
    // None for anything else (white space, "NaN", "Infinity", an exponent beyond 100000 included).
    static std::optional<Decimal> parse(const QString &text);
    // The exact value of the shortest decimal text of the double, so 0.1 gives exactly one tenth;
    // none for NaN and infinities.
    static std::optional<Decimal> fromDouble(double value);
    // fromDouble, with zero for a value that has no decimal text.
    static Decimal fromDoubleOrZero(double value);

    // The double nearest to the exact value (ties to even), also for results below the normal range;
    // beyond the largest double it is an infinity.
    double toDouble() const;

    const mpq_class &value() const noexcept { return value_; }
    // The exact value as a reduced fraction, "25/2", or an integer, "-3", for diagnostics.
    QString toString() const;
    bool isZero() const { return sgn(value_) == 0; }

    friend Decimal operator+(const Decimal &a, const Decimal &b) { return Decimal(mpq_class(a.value_ + b.value_)); }
    friend Decimal operator-(const Decimal &a, const Decimal &b) { return Decimal(mpq_class(a.value_ - b.value_)); }
    friend Decimal operator*(const Decimal &a, const Decimal &b) { return Decimal(mpq_class(a.value_ * b.value_)); }
    // Throws std::domain_error when b is zero.
    friend Decimal operator/(const Decimal &a, const Decimal &b);
    Decimal operator-() const { return Decimal(mpq_class(-value_)); }
    Decimal &operator+=(const Decimal &other);

    friend bool operator==(const Decimal &a, const Decimal &b) { return cmp(a.value_, b.value_) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
    {
        return cmp(a.value_, b.value_) <=> 0;
    }

private:
    mpq_class value_;
};

} // namespace tillora

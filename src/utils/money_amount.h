#pragma once

#include <optional>

#include <QString>

namespace tillora {

// An amount the user typed, read the same way whatever the system locale: optional blanks and sign,
// digits with at most one point, an optional exponent ("12.5", " -3 ", ".5", "1e2"). None for
// anything else, and for NaN and infinities, which are no amount.
std::optional<double> readAmount(const QString &text);

// A balance kept to the cent: rounded to two decimals, an exact half away from zero, so sums of
// cents such as 0.1 + 0.2 - 0.3 come out as exactly 0 (never -0).
double roundToCents(double value);

} // namespace tillora

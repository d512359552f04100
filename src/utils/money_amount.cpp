#include "utils/money_amount.h"

#include <cmath>

#include "utils/number_text.h"

namespace tillora {

std::optional<double> readAmount(const QString &text) {
    // parseDouble reads "NaN" and "Infinity" too; an amount never is one.
    const std::optional<double> value = parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

double roundToCents(double value) {
    if (!std::isfinite(value)) return value;
    const double rounded = roundToFixed(value, 2);
    return rounded == 0.0 ? 0.0 : rounded;
}

} // namespace tillora

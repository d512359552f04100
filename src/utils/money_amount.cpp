/*
 * Rounds a balance to cents with roundToFixed, turning -0 into 0 and passing non-finite values
 * unchanged.
 */
#include "utils/money_amount.h"

#include <cmath>

#include "utils/number_text.h"

namespace tillora {

double roundToCents(double value) {
    if (!std::isfinite(value)) return value;
    const double rounded = roundToFixed(value, 2);
    return rounded == 0.0 ? 0.0 : rounded;
}

} // namespace tillora

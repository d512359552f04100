#pragma once

#include <QString>

namespace tillora {

// A balance kept to the cent: rounded to two decimals, an exact half away from zero, so sums of
// cents such as 0.1 + 0.2 - 0.3 come out as exactly 0 (never -0).
double roundToCents(double value);

} // namespace tillora

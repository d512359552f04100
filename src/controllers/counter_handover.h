#pragma once

#include "models/table_order.h"

namespace tillora {

// Loads a stored order into the sales counter (the main navigation switches to a fresh counter page
// holding it), from any screen. Returns false when no navigation is shown.
bool loadOrderIntoCounter(const TableOrder &order);

} // namespace tillora

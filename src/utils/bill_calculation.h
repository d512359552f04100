#pragma once

#include <vector>

#include "models/bill_item_model.h"
#include "models/product.h"

namespace tillora {

// The cart after one product was added or its quantity set: isIncrement adds one to the product's
// line (or makes a line of one); otherwise the line gets `quantity`, and 0 or less removes it.
std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         bool isIncrement = true, double quantity = 0.0);

} // namespace tillora

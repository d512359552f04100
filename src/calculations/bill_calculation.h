#pragma once

#include <optional>
#include <vector>

#include "models/bill_item_model.h"
#include "models/kot_option.h"
#include "models/product.h"

namespace tillora {

// The named arguments of a cart change, with their defaults:
//   calculateBill(items, product, {.isIncrement = true})  one more (a new line of 1)
//   calculateBill(items, product, {.quantity = 2.5})      set the quantity; 0 or less removes the line
//   calculateBill(items, product, CartChange{})           a new line of 1, or the line reset to 1
struct CartChange {
    bool isIncrement = false; // an existing line gets one more instead of `quantity`
    double quantity = 1.0;    // 0 or less removes the product's line, whatever isIncrement says
};

// The cart after one product was added, re-priced or taken out. Returns a new list; the one given
// is never changed. Every line it touches gets its net unit price and unit tax from the product's
// catalogue price and rate (the store rate when the product has none) under the store's method.
// Throws std::out_of_range, naming the product, when its stored price or rate is no finite number
// within the money range: such a product never enters the cart.
std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         const CartChange &change);

// The short form: isIncrement adds one to the product's line (or makes a line of one) and ignores
// quantity; otherwise the line gets `quantity`, and 0 or less removes it.
std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         bool isIncrement = true, double quantity = 0.0);

// A price split into net and tax, each rounded to two decimals.
struct PriceSplit {
    double net = 0.0;
    double tax = 0.0;
};
// The catalogue price split exactly (from the shortest decimal texts of price and rate): "exclusive"
// adds rate percent on top; any other method takes the tax out of the price; a rate of 0 or less
// gives no tax. Throws std::out_of_range for a price or rate that is no finite number in the money range.
PriceSplit splitCatalogPrice(double price, double ratePercent, const QString &method);

// Why a kitchen option cannot go on a line: its stored price is no finite number within the money
// range ("The price of Extra cheese is out of range"); none for one that can.
std::optional<QString> kotOptionRefusal(const KotOption &option);

// The chosen kitchen options as a line's option map: label -> price in the order first chosen, a
// later option of the same label replacing the price. Throws std::out_of_range with the refusal of
// the first option that cannot go on a line: such an option never enters the cart.
KotOptions lineOptions(const std::vector<KotOption> &chosen);

} // namespace tillora

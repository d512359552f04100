#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "models/bill_item_model.h"

// The figures of a sale from its lines, in two versions that differ on purpose: the counter's summary
// adds doubles as it goes, the checkout takes each line's tax as an exact product. A bill stored at
// the checkout and the summary shown beside the cart may therefore differ in the last cent; each is
// kept as it is because each is what its screen has always shown and stored.
namespace tillora {

// The summary beside the cart (and the order it saves): doubles, adding the lines in list order.
struct SummaryFigures {
    double subtotal = 0.0;       // (price + options) x quantity
    double tax = 0.0;            // unitTax x quantity, in doubles
    double cappedDiscount = 0.0; // never more than subtotal + tax
    double total = 0.0;          // subtotal + tax - capped discount, never negative
};
SummaryFigures summaryFigures(const std::vector<BillItemModel> &items, double discount);

// The checkout's figures, fixed when its dialog opens.
struct SaleFigures {
    double subtotal = 0.0; // sum of (price + options) x quantity
    double tax = 0.0;      // sum of the exact products unitTax x quantity, each turned into a double
    double discount = 0.0; // the discount asked for, cut to subtotal + tax
    double total = 0.0;    // subtotal + tax - discount
};
SaleFigures saleFigures(const std::vector<BillItemModel> &items, double discountAmount);

// The smallest quantity a cart line may hold (one gram of a kilogram).
inline constexpr double kSmallestQuantity = 0.001;

// Why a cart cannot be rung up: a quantity below kSmallestQuantity or beyond the quantity range, or a line or the cart whose
// figures leave the money range (NaN and infinities included). None when every figure is storable.
// The counter refuses a change that would make one; the checkout offers no Pay on one.
std::optional<QString> cartRangeRefusal(const std::vector<BillItemModel> &items);

} // namespace tillora

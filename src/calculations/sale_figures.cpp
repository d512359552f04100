/*
 * Sums cart lines into the counter's summary and the checkout's figures, and decides whether a
 * cart can be rung up. cartRangeRefusal checks each line's quantity and money figures first, then
 * the cart's totals from saleFigures with no discount.
 */
#include "calculations/sale_figures.h"

#include <cmath>

#include "utils/decimal.h"
#include "utils/number_field.h"

namespace tillora {

SummaryFigures summaryFigures(const std::vector<BillItemModel> &items, double discount) {
    SummaryFigures f;
    for (const BillItemModel &line : items) {
        f.subtotal += (line.price + line.kotOptionsTotal()) * line.quantity;
        f.tax += line.unitTax * line.quantity;
    }
    const double bill = f.subtotal + f.tax;
    // Example: a bill of 12.50 with a discount of 20 gives a capped discount of 12.50 and a total
    // of 0.
    f.cappedDiscount = discount > bill ? bill : discount;
    f.total = f.subtotal + f.tax - f.cappedDiscount;
    return f;
}

SaleFigures saleFigures(const std::vector<BillItemModel> &items, double discountAmount) {
    SaleFigures f;
    for (const BillItemModel &line : items) {
        f.subtotal += line.subtotal();
        // Example: unitTax 0.1 x quantity 3 is 0.30000000000000004 in doubles, but the exact
        // Decimal product turns into 0.3.
        f.tax += (Decimal::fromDoubleOrZero(line.unitTax) * Decimal::fromDoubleOrZero(line.quantity)).toDouble();
    }
    const double gross = f.subtotal + f.tax;
    f.discount = discountAmount > gross ? gross : discountAmount;
    f.total = gross - f.discount;
    return f;
}

std::optional<QString> cartRangeRefusal(const std::vector<BillItemModel> &items) {
    for (const BillItemModel &line : items) {
        // The comparisons are negated so that NaN, which compares false, is refused as well as
        // values beyond the limit.
        if (!(std::fabs(line.quantity) <= kQuantityLimit))
            return QStringLiteral("Quantity must be at most ") + limitText(kQuantityLimit);
        // A quantity too small to weigh or count rings up nothing while looking like a sale.
        if (!(line.quantity >= kSmallestQuantity))
            return QStringLiteral("Quantity must be at least ") + QString::number(kSmallestQuantity);
        // Each line is checked on its own first, so the refusal names the line whose figures leave
        // the money range.
        bool storable = isMoneyInRange(line.price) && isMoneyInRange(line.unitTax) &&
                        isMoneyInRange(line.subtotal()) && isMoneyInRange(line.unitTax * line.quantity);
        for (const auto &option : line.kotOptions) storable = storable && isMoneyInRange(option.second);
        if (!storable) return tooLargeMessage(QStringLiteral("The line total of ") + line.name);
    }
    // With no discount, the total checked here is the gross, the largest figure the cart can
    // reach.
    const SaleFigures f = saleFigures(items, 0.0);
    if (!isMoneyInRange(f.subtotal) || !isMoneyInRange(f.tax) || !isMoneyInRange(f.total))
        return tooLargeMessage(QStringLiteral("The cart total"));
    return std::nullopt;
}

} // namespace tillora

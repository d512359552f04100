#include "calculations/sale_figures.h"

#include "utils/decimal.h"

namespace tillora {

SummaryFigures summaryFigures(const std::vector<BillItemModel> &items, double discount) {
    SummaryFigures f;
    for (const BillItemModel &line : items) {
        f.subtotal += (line.price + line.kotOptionsTotal()) * line.quantity;
        f.tax += line.unitTax * line.quantity;
    }
    const double bill = f.subtotal + f.tax;
    f.cappedDiscount = discount > bill ? bill : discount;
    f.total = f.subtotal + f.tax - f.cappedDiscount;
    return f;
}

SaleFigures saleFigures(const std::vector<BillItemModel> &items, double discountAmount) {
    SaleFigures f;
    for (const BillItemModel &line : items) {
        f.subtotal += line.subtotal();
        f.tax += (Decimal::fromDoubleOrZero(line.unitTax) * Decimal::fromDoubleOrZero(line.quantity)).toDouble();
    }
    const double gross = f.subtotal + f.tax;
    f.discount = discountAmount > gross ? gross : discountAmount;
    f.total = gross - f.discount;
    return f;
}

} // namespace tillora

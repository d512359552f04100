#include "calculations/bill_calculation.h"

#include <algorithm>

#include "configs/main_db.h"
#include "utils/decimal.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

double roundMoney(const Decimal &exact) { return roundToFixed(exact.toDouble(), 2); }

} // namespace

PriceSplit splitCatalogPrice(double price, double ratePercent, const QString &method) {
    const Decimal p = Decimal::fromDoubleOrZero(price);
    const Decimal r = Decimal::fromDoubleOrZero(ratePercent);
    const Decimal zero(0L);
    const Decimal hundred(100L);
    Decimal net = p;
    Decimal tax = zero;
    if (r > zero) {
        if (method == QLatin1String("exclusive")) {
            tax = p * r / hundred;
        } else {
            net = p * hundred / (hundred + r);
            tax = p - net;
        }
    }
    return {roundMoney(net), roundMoney(tax)};
}

std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         const CartChange &change) {
    if (change.quantity <= 0) {
        std::vector<BillItemModel> kept;
        kept.reserve(items.size());
        std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
                     [&](const BillItemModel &line) { return line.productId != product.id; });
        return kept;
    }

    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const BillItemModel &line) { return line.productId == product.id; });
    // The store rate is read only for a product without a rate of its own.
    const double rate = product.tax ? *product.tax : TaxConfigs::defaultTaxRate();
    const PriceSplit split = splitCatalogPrice(product.price, rate, TaxConfigs::taxCalculationMethod());

    std::vector<BillItemModel> result = items;
    if (found == items.end()) {
        result.push_back(BillItemModel::fromProduct({.barcode = product.barcode,
                                                     .name = product.name,
                                                     .productId = product.id,
                                                     .unit = product.weightUnit,
                                                     .price = split.net,
                                                     .quantity = change.quantity,
                                                     .unitTax = split.tax}));
        return result;
    }
    const double quantity = change.isIncrement ? found->quantity + 1 : change.quantity;
    result[size_t(found - items.begin())] =
        found->copyWith({.price = split.net, .quantity = quantity, .unitTax = split.tax});
    return result;
}

std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         bool isIncrement, double quantity) {
    if (isIncrement) return calculateBill(items, product, CartChange{.isIncrement = true});
    return calculateBill(items, product, CartChange{.quantity = quantity});
}

} // namespace tillora

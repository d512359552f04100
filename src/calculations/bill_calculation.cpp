/*
 * Prices cart lines from catalogue figures: each stored price or rate is checked against the money
 * range, split into net and unit tax with exact Decimal arithmetic, rounded to two decimals, and
 * written onto a copy of the cart. calculateBill removes, adds or re-prices the product's line;
 * lineOptions folds chosen kitchen options into a label-to-price list, refusing any whose price is
 * out of range.
 */
#include "calculations/bill_calculation.h"

#include <algorithm>
#include <stdexcept>

#include "configs/main_db.h"
#include "utils/decimal.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Rounding happens once, after the exact Decimal arithmetic, so net and tax are each rounded only
// at the end.
double roundMoney(const Decimal &exact) { return roundToFixed(exact.toDouble(), 2); }

// A stored figure that is no finite number in its range never enters the cart as 0 or as anything else.
double checked(double value, const NumberField &field) {
    const NumberReading reading = readStored(value, field);
    // The message from readStored becomes the exception text, which is how the product's name
    // reaches the caller.
    if (!reading.isNumber()) throw std::out_of_range(reading.message.toStdString());
    return reading.value;
}

} // namespace

PriceSplit splitCatalogPrice(double price, double ratePercent, const QString &method) {
    const Decimal p = Decimal::fromDoubleOrZero(checked(price, moneyField(QStringLiteral("The price"))));
    // Any finite rate splits (a negative one gives no tax); only one that is no number is refused.
    const Decimal r = Decimal::fromDoubleOrZero(checked(ratePercent, moneyField(QStringLiteral("The tax rate"))));
    const Decimal zero(0L);
    const Decimal hundred(100L);
    Decimal net = p;
    Decimal tax = zero;
    // Example: inclusive 110 at 10 gives net 110 x 100 / 110 = 100 and tax 10; exclusive 100 at 10
    // gives net 100 and tax 10. A rate of 0 or less leaves net as the price.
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
    // Removal drops every line of the product and runs before any check, so a product whose stored
    // price fails can still be taken out.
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
    const double price = checked(product.price, moneyField(QStringLiteral("The price of ") + product.name));
    // The store rate is not checked here under the product's name; splitCatalogPrice still refuses
    // it as "The tax rate".
    if (product.tax) checked(rate, moneyField(QStringLiteral("The tax rate of ") + product.name));
    const PriceSplit split = splitCatalogPrice(price, rate, TaxConfigs::taxCalculationMethod());

    std::vector<BillItemModel> result = items;
    // A new line takes change.quantity even when isIncrement is set, which is 1 by default.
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
    // Only the first line of the product is re-priced. Example: an existing line of 2.5 with
    // isIncrement becomes 3.5; without it, the quantity asked for replaces it.
    const double quantity = change.isIncrement ? found->quantity + 1 : change.quantity;
    // The index is taken from the original list; result is a copy of the same length, so it names
    // the same line.
    result[size_t(found - items.begin())] =
        found->copyWith({.price = split.net, .quantity = quantity, .unitTax = split.tax});
    return result;
}

std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &product,
                                         bool isIncrement, double quantity) {
    // The short form's quantity is dropped for an increment; CartChange's default of 1 then makes
    // a new line of one.
    if (isIncrement) return calculateBill(items, product, CartChange{.isIncrement = true});
    return calculateBill(items, product, CartChange{.quantity = quantity});
}

std::optional<QString> kotOptionRefusal(const KotOption &option) {
    const NumberReading reading = readStored(option.price, moneyField(QStringLiteral("The price of ") + option.label));
    if (reading.isNumber()) return std::nullopt;
    return reading.message;
}

KotOptions lineOptions(const std::vector<KotOption> &chosen) {
    KotOptions options;
    for (const KotOption &option : chosen) {
        if (const auto refusal = kotOptionRefusal(option)) throw std::out_of_range(refusal->toStdString());
        // A linear search keeps the first-chosen order: a repeated label overwrites the price but
        // keeps its place.
        const auto same = std::find_if(options.begin(), options.end(), [&](const auto &entry) { return entry.first == option.label; });
        if (same != options.end()) same->second = option.price;
        else options.emplace_back(option.label, option.price);
    }
    return options;
}

} // namespace tillora

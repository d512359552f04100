#pragma once

#include <tuple>

#include <QString>

#include "models/record.h"

namespace tillora {

// One line of a purchase from a vendor.
struct PurchaseItem : CopyWith<PurchaseItem> {
    QString productId;
    QString productName;
    double quantity = 0.0;
    double unitPrice = 0.0;
    double taxRate = 0.0; // percent
    double taxAmount = 0.0;
    double total = 0.0;

    // No tax on the line; the purchase carries the tax rate.
    static PurchaseItem create(const QString &productId, const QString &productName, double quantity,
                               double unitPrice);

    static PurchaseItem fromMap(const Map &map);
    Map toMap() const;

private:
    auto tie() const { return std::tie(productId, productName, quantity, unitPrice, taxRate, taxAmount, total); }

public:
    friend bool operator==(const PurchaseItem &a, const PurchaseItem &b) { return a.tie() == b.tie(); }
};

} // namespace tillora

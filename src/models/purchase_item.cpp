/*
 * Makes purchase lines and converts them to and from stored maps.
 */
#include "models/purchase_item.h"

namespace tillora {

PurchaseItem PurchaseItem::create(const QString &productId, const QString &productName, double quantity,
                                  double unitPrice) {
    PurchaseItem item;
    item.productId = productId;
    item.productName = productName;
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    // For example, 3 × 2.50 gives a total of 7.50; taxRate and taxAmount stay 0.
    item.total = quantity * unitPrice;
    return item;
}

PurchaseItem PurchaseItem::fromMap(const Map &map) {
    PurchaseItem item;
    item.productId = record::reqString(map, "productId");
    item.productName = record::reqString(map, "productName");
    item.quantity = record::reqNum(map, "quantity");
    item.unitPrice = record::reqNum(map, "unitPrice");
    // Only taxRate may be absent; every other field, taxAmount included, is required and throws
    // RecordError when missing.
    item.taxRate = record::numOr(map, "taxRate", 0.0);
    item.taxAmount = record::reqNum(map, "taxAmount");
    item.total = record::reqNum(map, "total");
    return item;
}

Map PurchaseItem::toMap() const {
    // Writes all seven fields, so an item from create comes back equal through fromMap.
    return record::MapBuilder()("productId", productId)("productName", productName)("quantity", quantity)(
        "unitPrice", unitPrice)("taxRate", taxRate)("taxAmount", taxAmount)("total", total);
}

} // namespace tillora

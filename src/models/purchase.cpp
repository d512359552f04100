/*
 * Defines the purchase status names and converts purchases to and from stored maps. A status is
 * stored by name, found by its position in purchaseStatusNames, so the list order must follow the
 * enumeration. create fills a pending purchase and passes it through recalculate, which alone
 * derives the totals. fromMap keeps the totals exactly as stored.
 */
#include "models/purchase.h"

#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/ulid.h"

namespace tillora {

const QStringList &purchaseStatusNames() {
    static const QStringList names = {QStringLiteral("pending"), QStringLiteral("received"),
                                      QStringLiteral("cancelled")};
    return names;
}

// Relies on the enum order; for example received is 1 and maps to names[1], "received".
QString valueName(PurchaseStatus status) { return purchaseStatusNames().at(static_cast<int>(status)); }

QString toString(PurchaseStatus status) { return QStringLiteral("PurchaseStatus.") + valueName(status); }

// indexOf compares with case, so "Pending" gives none.
std::optional<PurchaseStatus> purchaseStatusFromName(const QString &name) {
    const auto i = purchaseStatusNames().indexOf(name);
    if (i < 0) return std::nullopt;
    return static_cast<PurchaseStatus>(i);
}

Purchase Purchase::create(std::vector<PurchaseItem> items, const QString &notes, const QString &purchaseNo,
                          double taxRate, const QString &vendorId, const QString &vendorName) {
    Purchase p;
    p.id = newUlid();
    p.purchaseNo = purchaseNo;
    p.vendorId = vendorId;
    p.vendorName = vendorName;
    p.items = std::move(items);
    p.taxRate = taxRate;
    p.notes = notes;
    p.status = PurchaseStatus::pending;
    p.createdAt = Clock::now();
    return p.recalculate();
}

Purchase Purchase::recalculate() const {
    // The lines' own tax fields play no part: the purchase's rate applies to the whole.
    double sum = 0.0;
    // Example: lines of 2 × 1.50 and 3 × 4.00 give a sum of 3.00 + 12.00 = 15.00.
    for (const PurchaseItem &item : items) sum += item.quantity * item.unitPrice;
    return copyWith([sum](Purchase &p) {
        p.subtotal = sum;
        // With taxRate 10 and sum 15.00, taxAmount is 1.50 and totalAmount is 16.50.
        p.taxAmount = p.taxRate / 100 * sum;
        p.totalAmount = sum + p.taxAmount;
    });
}

Purchase Purchase::fromMap(const Map &map) {
    Purchase p;
    // The ids, names, the three totals and createdAt are required; a missing one throws
    // RecordError naming the key.
    p.id = record::reqString(map, "id");
    p.purchaseNo = record::reqString(map, "purchaseNo");
    p.vendorId = record::reqString(map, "vendorId");
    p.vendorName = record::reqString(map, "vendorName");
    // Absent or null items give a purchase with no lines. Each element must be a map, and an error
    // names items as the field.
    for (const Value &line : record::optList(map, "items").value_or(std::vector<Value>{}))
        p.items.push_back(PurchaseItem::fromMap(record::asMap(line, "items")));
    p.subtotal = record::reqNum(map, "subtotal");
    p.taxRate = record::numOr(map, "taxRate", 0.0);
    p.taxAmount = record::reqNum(map, "taxAmount");
    p.totalAmount = record::reqNum(map, "totalAmount");
    p.notes = record::stringOr(map, "notes", QString());
    // Anything but a known name, a number included, reads as pending.
    if (const Value status = map.value("status"); status.isString())
        p.status = purchaseStatusFromName(status.toString()).value_or(PurchaseStatus::pending);
    p.createdAt = dateTimeFromText(record::reqString(map, "createdAt"));
    if (auto received = record::optString(map, "receivedAt")) p.receivedAt = dateTimeFromText(*received);
    p.createdBy = record::optString(map, "createdBy");
    return p;
}

Map Purchase::toMap() const {
    std::vector<Value> lines;
    lines.reserve(items.size());
    for (const PurchaseItem &item : items) lines.emplace_back(item.toMap());
    const std::optional<QString> received =
        receivedAt ? std::optional<QString>(dateTimeToText(*receivedAt)) : std::nullopt;
    return record::MapBuilder()("id", id)("purchaseNo", purchaseNo)("vendorId", vendorId)("vendorName", vendorName)(
               "items", Value::list(std::move(lines)))("subtotal", subtotal)("taxRate", taxRate)(
               "taxAmount", taxAmount)("totalAmount", totalAmount)("notes", notes)(
               "status", valueName(status))("createdAt", dateTimeToText(createdAt))
        .nullable("receivedAt", received)
        .nullable("createdBy", createdBy);
}

} // namespace tillora

/*
 * Creates, reads, writes and totals stored bills. create stamps a new ULID and the current local
 * time. fromMap and toMap convert the bill and each of its lines to and from the stored map, and
 * the totals sum the lines in list order.
 */
#include "models/bill_model.h"

#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/ulid.h"

namespace tillora {

BillModel BillModel::create(const Create &args) {
    BillModel bill;
    bill.id = newUlid();
    bill.billNo = args.billNo;
    bill.customerId = args.customerId;
    bill.customerName = args.customerName;
    bill.items = args.items;
    bill.createdAt = Clock::now().toLocalTime();
    // A created bill keeps only millisecond precision; only fromMap fills the microsecond part,
    // from stored text.
    bill.createdAtMicrosecond = 0;
    bill.isFinalized = false;
    bill.paymentMethod = args.paymentMethod;
    bill.deliveryType = args.deliveryType;
    bill.paidAmount = args.paidAmount;
    bill.tenderAmount = args.tenderAmount;
    bill.discountOverall = args.discountOverall;
    bill.notes = args.notes;
    bill.cashierId = args.cashierId;
    bill.storeId = std::nullopt;
    bill.deliveryPersonId = args.deliveryPersonId;
    return bill;
}

BillModel BillModel::fromMap(const Map &map) {
    using namespace record;
    BillModel bill;
    bill.id = reqString(map, "id");
    bill.billNo = reqString(map, "billNo");
    bill.customerId = optString(map, "customerId");
    bill.customerName = optString(map, "customerName");
    // A missing items list leaves the bill with no lines. Each item must be a text-keyed map, or
    // stringKeyedMap throws RecordError.
    if (const auto items = optList(map, "items")) {
        bill.items.reserve(items->size());
        for (const Value &item : *items) bill.items.push_back(BillItemModel::fromMap(stringKeyedMap(item, "items")));
    }
    // The stored text carries a part below the millisecond, which QDateTime cannot hold. That part
    // is kept beside createdAt and handed back to dateTimeToText by toMap.
    const ParsedDateTime created = parseDateTimeText(reqString(map, "createdAt"));
    bill.createdAt = created.time;
    bill.createdAtMicrosecond = created.microsecond;
    bill.isFinalized = boolOr(map, "isFinalized", false);
    bill.paymentMethod = paymentMethodFromStored(field(map, "paymentMethod"));
    bill.deliveryType = deliveryTypeFromStored(field(map, "deliveryType"));
    bill.paidAmount = numOr(map, "paidAmount", 0.0);
    bill.tenderAmount = numOr(map, "tenderAmount", 0.0);
    bill.discountOverall = numOr(map, "discountOverall", 0.0);
    bill.notes = stringOr(map, "notes", QString());
    bill.cashierId = optString(map, "cashierId");
    bill.storeId = optString(map, "storeId");
    bill.deliveryPersonId = optString(map, "deliveryPersonId");
    return bill;
}

Map BillModel::toMap() const {
    std::vector<Value> lines;
    lines.reserve(items.size());
    for (const BillItemModel &item : items) lines.emplace_back(item.toMap());
    return record::MapBuilder()("id", id)("billNo", billNo)
        .nullable("customerId", customerId)
        .nullable("customerName", customerName)("items", Value::list(std::move(lines)))(
            "createdAt", dateTimeToText(createdAt, createdAtMicrosecond))("isFinalized", isFinalized)(
            "paymentMethod", valueName(paymentMethod))("deliveryType", valueName(deliveryType))(
            "paidAmount", paidAmount)("tenderAmount", tenderAmount)("discountOverall", discountOverall)(
            "notes", notes)
        .nullable("cashierId", cashierId)
        .nullable("storeId", storeId)
        .nullable("deliveryPersonId", deliveryPersonId);
}

double BillModel::subtotal() const {
    double total = 0.0;
    // Uses each line's subtotal, so KOT options are counted but line discounts are not.
    for (const BillItemModel &item : items) total += item.subtotal();
    return total;
}

double BillModel::totalTax() const {
    double total = 0.0;
    // Tax ignores both line and bill discounts: price 2.0, unitTax 0.1 and quantity 3 give 0.3
    // whatever the discount.
    for (const BillItemModel &item : items) total += item.unitTax * item.quantity;
    return total;
}

double BillModel::totalDiscount() const {
    double total = 0.0;
    for (const BillItemModel &item : items) total += item.discount;
    // With line discounts of 0.5 and 1.0 and a discountOverall of 2.0, this gives 3.5.
    return total + discountOverall;
}

} // namespace tillora

/*
 * Converts order statuses and order types to their names, and reads and writes a TableOrder as a
 * record map. Both enumerations are stored as positions in kTableOrderStatuses and kOrderTypes,
 * while toMap writes them by casting the enum value, so each array must keep its enum's
 * declaration order. Item lines go through BillItemModel's own map conversion.
 */
#include "models/table_order.h"

namespace tillora {

QString valueName(TableOrderStatus status) {
    switch (status) {
    case TableOrderStatus::active: return QStringLiteral("active");
    case TableOrderStatus::printed: return QStringLiteral("printed");
    case TableOrderStatus::completed: return QStringLiteral("completed");
    case TableOrderStatus::voided: return QStringLiteral("voided");
    }
    // Reached only by a value outside the enumeration, which gets empty text as its name.
    return QString();
}

QString valueName(OrderType type) {
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("dineIn");
    case OrderType::takeaway: return QStringLiteral("takeaway");
    case OrderType::delivery: return QStringLiteral("delivery");
    }
    return QString();
}

// A value outside the enumeration gives only the prefix, such as "TableOrderStatus.".
QString toString(TableOrderStatus status) { return QStringLiteral("TableOrderStatus.") + valueName(status); }
QString toString(OrderType type) { return QStringLiteral("OrderType.") + valueName(type); }

TableOrder TableOrder::fromMap(const Map &map) {
    using namespace record;
    TableOrder order;
    order.id = stringOr(map, "id", QString());
    order.tableId = optString(map, "tableId");
    order.startTime = intOr(map, "startTime", 0);
    // Without the key the status stays active; a position outside the array throws instead of
    // being clamped.
    if (has(map, "status"))
        order.status =
            kTableOrderStatuses[enumByIndex(field(map, "status"), int(kTableOrderStatuses.size()), "status")];
    order.tableNumber = optString(map, "tableNumber");
    // Each line must be a string-keyed map, and "items" names the key in any error; an absent list
    // leaves the order with no lines.
    if (const auto items = optList(map, "items")) {
        order.items.reserve(items->size());
        for (const Value &item : *items)
            order.items.push_back(BillItemModel::fromMap(stringKeyedMap(item, "items")));
    }
    order.customerId = optString(map, "customerId");
    order.customerName = optString(map, "customerName");
    order.customerPhone = optString(map, "customerPhone");
    if (has(map, "orderType"))
        order.orderType = kOrderTypes[enumByIndex(field(map, "orderType"), int(kOrderTypes.size()), "orderType")];
    order.deliveryPersonId = optString(map, "deliveryPersonId");
    order.totalAmount = numOr(map, "totalAmount", 0.0);
    order.discountAmount = numOr(map, "discountAmount", 0.0);
    order.notes = stringOr(map, "notes", QString());
    order.isSettled = boolOr(map, "isSettled", false);
    return order;
}

Map TableOrder::toMap() const {
    std::vector<Value> lines;
    lines.reserve(items.size());
    for (const BillItemModel &item : items) lines.emplace_back(item.toMap());
    // Optional texts are written as none when empty rather than left out, so every key is always
    // present.
    return record::MapBuilder()("id", id)
        .nullable("tableId", tableId)("startTime", startTime)("status", static_cast<int64_t>(status))
        .nullable("tableNumber", tableNumber)("items", Value::list(std::move(lines)))
        .nullable("customerId", customerId)
        .nullable("customerName", customerName)
        .nullable("customerPhone", customerPhone)("orderType", static_cast<int64_t>(orderType))
        .nullable("deliveryPersonId", deliveryPersonId)("totalAmount", totalAmount)(
            "discountAmount", discountAmount)("notes", notes)("isSettled", isSettled);
}

TableOrder TableOrder::copyWith(const Changes &changes) const {
    TableOrder copy = *this;
    // A none change means unchanged, so copyWith cannot set the driver back to none; only these
    // three fields can change.
    if (changes.deliveryPersonId) copy.deliveryPersonId = changes.deliveryPersonId;
    if (changes.isSettled) copy.isSettled = *changes.isSettled;
    if (changes.status) copy.status = *changes.status;
    return copy;
}

} // namespace tillora

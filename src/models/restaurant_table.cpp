/*
 * Converts restaurant tables to and from stored maps and applies partial changes. A status is
 * written as its enumeration position and read back by indexing kTableStatuses. valueName and
 * toString give its text forms. copyWith replaces only the fields whose Changes entry is set.
 */
#include "models/restaurant_table.h"

namespace tillora {

QString valueName(TableStatus status) {
    switch (status) {
    case TableStatus::available: return QStringLiteral("available");
    case TableStatus::reserved: return QStringLiteral("reserved");
    case TableStatus::onDine: return QStringLiteral("onDine");
    case TableStatus::unpaid: return QStringLiteral("unpaid");
    }
    // A value outside the four enumerators gives an empty name.
    return QString();
}

QString toString(TableStatus status) { return QStringLiteral("TableStatus.") + valueName(status); }

RestaurantTable RestaurantTable::fromMap(const Map &map) {
    using namespace record;
    RestaurantTable table;
    table.id = stringOr(map, "id", QString());
    table.name = stringOr(map, "name", QString());
    table.sectionId = stringOr(map, "sectionId", QString());
    table.capacity = intOr(map, "capacity", 0);
    table.x = numOr(map, "x", 0.0);
    table.y = numOr(map, "y", 0.0);
    table.shape = stringOr(map, "shape", QStringLiteral("rect"));
    // has is checked first, so an absent or null status keeps the struct's default; a position
    // outside kTableStatuses throws.
    if (has(map, "status"))
        table.status = kTableStatuses[enumByIndex(field(map, "status"), int(kTableStatuses.size()), "status")];
    if (const auto ids = optList(map, "activeOrderIds"))
        for (const Value &id : *ids) table.activeOrderIds.append(asString(id, "activeOrderIds"));
    return table;
}

Map RestaurantTable::toMap() const {
    return record::MapBuilder()("id", id)("name", name)("sectionId", sectionId)("capacity", capacity)("x", x)(
        "y", y)("shape", shape)("status", static_cast<int64_t>(status))(
        "activeOrderIds", Value::stringList(activeOrderIds));
}

RestaurantTable RestaurantTable::copyWith(const Changes &changes) const {
    RestaurantTable copy = *this;
    // Only these four fields can change; id, sectionId, x, y and shape always keep their values.
    if (changes.activeOrderIds) copy.activeOrderIds = *changes.activeOrderIds;
    if (changes.capacity) copy.capacity = *changes.capacity;
    if (changes.name) copy.name = *changes.name;
    if (changes.status) copy.status = *changes.status;
    return copy;
}

} // namespace tillora

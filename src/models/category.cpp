/*
 * Creates, reads and writes categories. Both fromMap overloads share one reader that gives each
 * missing field a default, and copyWith stamps updatedAt through nowForUpdate.
 */
#include "models/category.h"

#include "models/product.h"
#include "utils/clock.h"
#include "utils/ulid.h"

namespace tillora {

Category Category::create(const QString &name) {
    Category c;
    c.id = newUlid();
    c.name = name;
    c.createdAt = Clock::now();
    c.updatedAt = c.createdAt;
    return c;
}

Category Category::fromMap(const Map &map) { return read(map, std::nullopt); }

Category Category::fromMap(const Map &map, const QString &fallbackId) { return read(map, fallbackId); }

Category Category::read(const Map &map, const std::optional<QString> &fallbackId) {
    // Read once, so a map missing both timestamps reads with createdAt equal to updatedAt, as
    // create also makes them.
    const QDateTime now = Clock::now();
    Category c;
    // value_or evaluates newUlid() on every read without a fallback id, even when the map holds an
    // id.
    c.id = record::optString(map, "id").value_or(fallbackId ? *fallbackId : newUlid());
    c.name = record::stringOr(map, "name", QString());
    c.imageUrl = record::stringOr(map, "imageUrl", QString());
    c.description = record::stringOr(map, "description", QString());
    c.isActive = record::boolOr(map, "isActive", true);
    c.displayOrder = record::intOr(map, "displayOrder", 0);
    c.createdAt = epoch_ms::timeOr(map, "createdAt", now);
    c.updatedAt = epoch_ms::timeOr(map, "updatedAt", now);
    c.usageCount = record::intOr(map, "usageCount", 0);
    c.additionalInfo = epoch_ms::textKeyedMap(map, "additionalInfo");
    return c;
}

Map Category::toMap() const {
    return record::MapBuilder()("id", id)("name", name)("imageUrl", imageUrl)("description", description)(
        "isActive", isActive)("displayOrder", displayOrder)("createdAt", epoch_ms::fromTime(createdAt))(
        "updatedAt", epoch_ms::fromTime(updatedAt))("usageCount", usageCount)("additionalInfo", additionalInfo);
}

// The header's copyWith sets updatedAt from this before applying the change, so a change that sets
// updatedAt itself wins.
QDateTime Category::nowForUpdate() { return Clock::now(); }

} // namespace tillora

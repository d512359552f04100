/*
 * Reads and writes a kitchen option as a stored map. Each absent or null field falls back to a
 * default.
 */
#include "models/kot_option.h"

namespace tillora {

KotOption KotOption::fromMap(const Map &map) {
    KotOption o;
    o.id = record::stringOr(map, "id", QString());
    o.label = record::stringOr(map, "label", QString());
    o.price = record::numOr(map, "price", 0.0);
    o.parentId = record::optString(map, "parentId");
    return o;
}

Map KotOption::toMap() const {
    // parentId is always written, as null for a group, so the key is kept on a round trip.
    return record::MapBuilder()("id", id)("label", label)("price", price).nullable("parentId", parentId);
}

} // namespace tillora

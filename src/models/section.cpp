/*
 * Reads and writes a Section as a record map; a colour whose key is absent or none reads as opaque
 * white.
 */
#include "models/section.h"

namespace tillora {

Section Section::fromMap(const Map &map) {
    using namespace record;
    Section section;
    section.id = stringOr(map, "id", QString());
    section.name = stringOr(map, "name", QString());
    section.color = intOr(map, "color", kOpaqueWhite);
    return section;
}

Map Section::toMap() const { return record::MapBuilder()("id", id)("name", name)("color", color); }

} // namespace tillora

/*
 * Reads stored staff records into AppUser. Both fromMap overloads share one reader, which gives
 * each field its own default.
 */
#include "models/app_user.h"

#include "utils/ulid.h"

namespace tillora {

AppUser AppUser::fromMap(const Map &map) { return read(map, std::nullopt); }

AppUser AppUser::fromMap(const Map &map, const QString &fallbackId) { return read(map, fallbackId); }

AppUser AppUser::read(const Map &map, const std::optional<QString> &fallbackId) {
    AppUser u;
    // value_or takes its argument eagerly, so uuid() runs on every read without a fallback id,
    // even when the map already has an id.
    u.id = record::optString(map, "id").value_or(fallbackId ? *fallbackId : uuid());
    u.username = record::stringOr(map, "username", QString());
    u.pin = record::stringOr(map, "pin", QString());
    u.role = record::stringOr(map, "role", QStringLiteral("cashier"));
    u.status = record::stringOr(map, "status", QStringLiteral("active"));
    return u;
}

} // namespace tillora

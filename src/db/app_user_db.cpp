/*
 * Reads staff records from the staff box, one AppUser per key, and offers each read both as a
 * throwing call and as a ReadResult. Filtered lists go through allStaff and split active staff
 * into drivers and non-drivers. Writes either store maps one after another or clear the box.
 */
#include "db/app_user_db.h"

#include "configs/main_db.h"
#include "db/dbs.h"
#include "db/write_sequence.h"

namespace tillora {

namespace {
std::vector<AppUser> allStaff() {
    kevra::Box &box = DB::staffs();
    std::vector<AppUser> staff;
    for (const kevra::Key &key : box.keys())
        staff.push_back(AppUser::fromMap(record::asMap(box.get(key), "staff"), key.toString()));
    return staff;
}

ReadResult<std::vector<AppUser>> activeStaff(bool drivers) {
    return readOrError([drivers] {
        std::vector<AppUser> users;
        for (AppUser &u : allStaff())
            if (u.isActive() && u.isDeliveryPerson() == drivers) users.push_back(std::move(u));
        return users;
    });
}
} // namespace

std::optional<AppUser> AppUserDB::get(const std::optional<QString> &id) {
    if (!id) return std::nullopt;
    // The label names the staff id, so a failed read tells which record could not be read.
    return readOrThrow(QStringLiteral("staff \"%1\"").arg(*id), [&id]() -> std::optional<AppUser> {
        const Value stored = DB::staffs().get(*id);
        if (stored.isNull()) return std::nullopt;
        return AppUser::fromMap(record::asMap(stored, "staff"), *id);
    });
}

ReadResult<std::optional<AppUser>> AppUserDB::find(const std::optional<QString> &id) {
    // Converts the ReadFailure that get throws into an error value.
    return readOrError([&id] { return get(id); });
}

ReadResult<std::vector<AppUser>> AppUserDB::getAll() { return readOrError(allStaff); }

ReadResult<std::vector<AppUser>> AppUserDB::getPosUsers() { return activeStaff(false); }

ReadResult<std::vector<AppUser>> AppUserDB::getDeliveryPersons() { return activeStaff(true); }

QFuture<void> AppUserDB::addBulkMap(const std::vector<Map> &maps) {
    std::vector<WriteStep> steps;
    for (const Map &m : maps)
        steps.push_back([m] { return DB::staffs().put(kevra::Key(m.value("id")), m); });
    return runInSequence(std::move(steps));
}

QFuture<void> AppUserDB::deleteAll() {
    // The count of removed entries from clear is dropped, leaving a plain completion future.
    return DB::staffs().clear().then(QtFuture::Launch::Sync, [](int64_t) {});
}

bool isManager() {
    const std::optional<AppUser> user = AppUserDB::get(MainDB::currentUserId());
    // Only an active staff member whose role is exactly "manager" counts; no signed-in record also
    // gives false.
    return user && user->isActive() && user->role == QLatin1String("manager");
}

} // namespace tillora

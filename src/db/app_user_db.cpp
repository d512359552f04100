#include "db/app_user_db.h"

#include "configs/main_db.h"
#include "db/dbs.h"
#include "db/write_sequence.h"

namespace tillora {

std::optional<AppUser> AppUserDB::get(const std::optional<QString> &id) const {
    if (!id) return std::nullopt;
    try {
        const Value stored = DB::staffs().get(*id);
        if (stored.isNull()) return std::nullopt;
        return AppUser::fromMap(record::asMap(stored, "staff"), *id);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::vector<AppUser> AppUserDB::getAll() const {
    kevra::Box &box = DB::staffs();
    std::vector<AppUser> staff;
    for (const kevra::Key &key : box.keys())
        staff.push_back(AppUser::fromMap(record::asMap(box.get(key), "staff"), key.toString()));
    return staff;
}

std::vector<AppUser> AppUserDB::getPosUsers() const {
    std::vector<AppUser> users;
    for (AppUser &u : getAll())
        if (u.isActive() && !u.isDeliveryPerson()) users.push_back(std::move(u));
    return users;
}

std::vector<AppUser> AppUserDB::getDeliveryPersons() const {
    std::vector<AppUser> drivers;
    for (AppUser &u : getAll())
        if (u.isActive() && u.isDeliveryPerson()) drivers.push_back(std::move(u));
    return drivers;
}

QFuture<void> AppUserDB::addBulkMap(const std::vector<Map> &maps) {
    std::vector<WriteStep> steps;
    for (const Map &m : maps)
        steps.push_back([m] { return DB::staffs().put(kevra::Key(m.value("id")), m); });
    return runInSequence(std::move(steps));
}

QFuture<void> AppUserDB::deleteAll() {
    return DB::staffs().clear().then(QtFuture::Launch::Sync, [](int64_t) {});
}

bool isManager() {
    const std::optional<AppUser> user = AppUserDB().get(MainDB::currentUserId());
    return user && user->isActive() && user->role == QLatin1String("manager");
}

} // namespace tillora

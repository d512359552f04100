#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/app_user.h"
#include "utils/read_result.h"

namespace tillora {

// The staff list in DB::staffs(), keyed by staff id. Provisioning writes it; the rest only reads.
class AppUserDB {
public:
    AppUserDB() = delete;

    // The staff member under id, active or not (old bills still name them); none when id is none or
    // nothing is stored under it. A stored value that cannot be read throws a ReadFailure naming the
    // staff id: it is never "no one".
    static std::optional<AppUser> get(const std::optional<QString> &id);
    // As get, with the failure as a value.
    static ReadResult<std::optional<AppUser>> find(const std::optional<QString> &id);
    // Every staff member, active or not, in key order. An unreadable entry fails the list.
    static ReadResult<std::vector<AppUser>> getAll();
    // Active staff who sign in at the terminal: everyone but drivers.
    static ReadResult<std::vector<AppUser>> getPosUsers();
    // Active drivers, offered when assigning deliveries.
    static ReadResult<std::vector<AppUser>> getDeliveryPersons();
    // Stores each map under its "id", one write after the other; a map without a usable id fails the run.
    static QFuture<void> addBulkMap(const std::vector<Map> &maps);
    // Empties the staff box.
    static QFuture<void> deleteAll();
};

// Whether the signed-in staff member is an active manager. Throws a ReadFailure when the signed-in id
// or the staff record cannot be read.
bool isManager();

} // namespace tillora

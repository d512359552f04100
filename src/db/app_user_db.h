#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/app_user.h"

namespace tillora {

// The staff list in DB::staffs(), keyed by staff id. Provisioning writes it; the rest only reads.
class AppUserDB {
public:
    // The staff member under id, active or not (old bills still name them); none when id is none,
    // nothing is stored under it or the stored value cannot be read.
    std::optional<AppUser> get(const std::optional<QString> &id) const;
    // Every staff member, active or not, in key order. An unreadable entry fails the list.
    std::vector<AppUser> getAll() const;
    // Active staff who sign in at the terminal: everyone but drivers.
    std::vector<AppUser> getPosUsers() const;
    // Active drivers, offered when assigning deliveries.
    std::vector<AppUser> getDeliveryPersons() const;
    // Stores each map under its "id", one write after the other; a map without a usable id fails the run.
    QFuture<void> addBulkMap(const std::vector<Map> &maps);
    // Empties the staff box.
    QFuture<void> deleteAll();
};

// Whether the signed-in staff member is an active manager.
bool isManager();

} // namespace tillora

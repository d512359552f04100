/*
 * Keeps the set of active add-ons as one map stored in the main box under a single key. Every
 * change reads the whole map, edits one entry and writes the whole map back through store, so a
 * failed read stops the change before anything is written.
 */
#include "db/addons_db.h"

#include <stdexcept>

#include "configs/setting_keys.h"
#include "constants/addons.h"
#include "db/dbs.h"
#include "kevra/future.h"
#include "models/record.h"

namespace tillora {

namespace {
constexpr const char *kKey = setting_keys::activeAddons.stored;

// Replaces the whole stored map; callers pass the full edited map, never a single entry.
QFuture<void> store(const Map &active) { return DB::main().put(kKey, active); }
} // namespace

Map AddonsDB::getActiveAddons() {
    return readOrThrow({}, [] {
        const Value v = DB::main().get(kKey);
        // A key never written reads as null, which gives an empty map: nothing active.
        return v.isNull() ? Map() : record::asMap(v, kKey);
    });
}

bool AddonsDB::isAddonActive(const QString &id) { return getActiveAddons().contains(Value(id)); }

bool AddonsDB::showInMenu(const QString &id) {
    const Map active = getActiveAddons();
    const Value *entry = active.find(Value(id));
    if (!entry) return false;
    if (entry->isNull()) return true;
    // entry points into the local map active, which lives until this function returns.
    return readOrThrow({}, [entry] { return record::boolOr(record::asMap(*entry, kKey), "menu", true); });
}

QFuture<void> AddonsDB::setAddonActive(const QString &id, bool active) {
    Map map = getActiveAddons();
    if (active) {
        const AddonEntry *entry = findAddon(id);
        if (!entry)
            return kevra::failedFuture<void>(std::invalid_argument("No add-on \"" + id.toStdString() + "\""));
        // Insert replaces any existing entry, so activating an already active add-on resets its
        // menu flag to the catalogue's default.
        map.insert(Value(id), Map{{Value("menu"), Value(entry->menu)}});
    } else {
        map.remove(Value(id));
    }
    return store(map);
}

QFuture<void> AddonsDB::toggleShowInMenu(const QString &id, bool value) {
    Map map = getActiveAddons();
    const Value *entry = map.find(Value(id));
    if (!entry)
        return kevra::failedFuture<void>(std::invalid_argument("Add-on \"" + id.toStdString() + "\" is not active"));
    // Keeps whatever else the entry holds.
    Map flags = entry->isNull() ? Map() : record::asMap(*entry, kKey);
    // Only the "menu" flag changes; any other keys in the entry are kept.
    flags.insert(Value("menu"), Value(value));
    map.insert(Value(id), flags);
    return store(map);
}

} // namespace tillora

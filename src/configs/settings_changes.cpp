/*
 * Collects the stored names of the given table entries, asks the main box for a listenable on
 * them, and forwards its changed signal.
 */
#include "configs/settings_changes.h"

#include <vector>

#include "db/dbs.h"
#include "kevra/box/box_listenable.h"

namespace tillora {

SettingsChanges::SettingsChanges(std::initializer_list<SettingKey> settings, QObject *parent) : QObject(parent) {
    std::vector<kevra::Key> keys;
    for (const SettingKey &setting : settings) keys.emplace_back(setting.stored);
    listenable_ = DB::main().listenable(keys);
    connect(listenable_.get(), &kevra::BoxListenable::changed, this, &SettingsChanges::changed);
}

// Defined here, where BoxListenable is complete, because unique_ptr needs the full type to delete
// it.
SettingsChanges::~SettingsChanges() = default;

} // namespace tillora

#pragma once

#include <initializer_list>
#include <memory>

#include <QObject>

#include "configs/setting_keys.h"

namespace kevra {
class BoxListenable;
}

namespace tillora {

// The change signal next to the settings accessors: a screen follows settings through this, by the
// table's entries, and never spells a stored key.
//   auto *addons = new SettingsChanges({setting_keys::activeAddons}, this);
//   connect(addons, &SettingsChanges::changed, this, &Page::rebuild);
// Follows the main box open when it is made; throws when the box is closed.
class SettingsChanges : public QObject {
    Q_OBJECT
public:
    SettingsChanges(std::initializer_list<SettingKey> settings, QObject *parent = nullptr);
    ~SettingsChanges() override;

signals:
    // Once per stored change of one of the settings (delivered on a later turn of the event loop).
    void changed();

private:
    std::unique_ptr<kevra::BoxListenable> listenable_;
};

} // namespace tillora

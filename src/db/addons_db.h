#pragma once

#include <QFuture>
#include <QString>

#include "kevra/value.h"

namespace tillora {

// Active add-ons, kept in the main box under "activeAddons" as id -> {"menu": bool}. An id is a key
// exactly while its add-on is active. A read that fails throws a ReadFailure with its kind.
class AddonsDB {
public:
    AddonsDB() = delete;

    // The stored map; empty when nothing was ever activated.
    static kevra::Map getActiveAddons();
    static bool isAddonActive(const QString &id);
    // false for an inactive add-on; an active one without a flag is shown.
    static bool showInMenu(const QString &id);
    // Activation starts from the catalogue's menu flag; deactivation forgets the flag. Fails
    // without writing for an id the catalogue does not have.
    static QFuture<void> setAddonActive(const QString &id, bool active);
    // Fails without writing when the add-on is not active.
    static QFuture<void> toggleShowInMenu(const QString &id, bool value);
};

} // namespace tillora

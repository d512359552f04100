#pragma once

#include <QColor>
#include <QIcon>

#include "components/common/theme.h"
#include "constants/addons.h"

namespace tillora {

// Line icons of the add-on cards and the More menu on a 24-unit grid, in one colour.
QIcon addonIcon(AddonIcon icon, const QColor &color = theme::ink());
QIcon puzzleIcon(const QColor &color = theme::ink());    // the add-on store
QIcon cancelCircleIcon(const QColor &color = theme::onFill()); // "Deactivate"

} // namespace tillora

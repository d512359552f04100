#pragma once

#include <QColor>
#include <QIcon>

#include "constants/addons.h"

namespace tillora {

// Line icons of the add-on cards and the More menu on a 24-unit grid, in one colour.
QIcon addonIcon(AddonIcon icon, const QColor &color = Qt::black);
QIcon puzzleIcon(const QColor &color = Qt::black);    // the add-on store
QIcon cancelCircleIcon(const QColor &color = Qt::white); // "Deactivate"

} // namespace tillora

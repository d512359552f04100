#pragma once

#include <QColor>
#include <QIcon>

#include "screens/main/index_page.h"

namespace tillora {

// Line icons of the navigation tabs on a 24-unit grid, drawn in black (the tab tints them).
QIcon navTabIcon(NavTab tab);
QIcon syncIcon(const QColor &color);

} // namespace tillora

#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::picker_icons {

// Line icons of the pickers and the customers screens, on the same 24-unit grid as the shared ones.
QIcon personAdd(const QColor &color);
QIcon people(const QColor &color);
QIcon table(const QColor &color);

} // namespace tillora::picker_icons

#pragma once

#include <QColor>
#include <QIcon>

// Line icons of the delivery screens, drawn on the shared 24-unit grid.
namespace tillora::delivery_icons {

QIcon history(const QColor &color);
QIcon pending(const QColor &color);
QIcon car(const QColor &color);
QIcon calendar(const QColor &color);

} // namespace tillora::delivery_icons

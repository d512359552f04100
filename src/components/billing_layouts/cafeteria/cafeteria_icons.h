#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::cafeteria_icons {

// Line icons of the cafeteria counter, drawn in one colour on a 24-unit grid.
QIcon drawer(const QColor &color);
QIcon notes(const QColor &color);
QIcon table(const QColor &color);
QIcon arrowDown(const QColor &color);
QIcon trash(const QColor &color);
QIcon bag(const QColor &color);
QIcon searchOff(const QColor &color);
QIcon category(const QColor &color);
QIcon food(const QColor &color);
QIcon brokenImage(const QColor &color);
QIcon cart(const QColor &color);
QIcon save(const QColor &color);
QIcon arrowForward(const QColor &color);
QIcon arrowBack(const QColor &color);

} // namespace tillora::cafeteria_icons

#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::credit_icons {

// Line icons of the credits screen, on the shared 24-unit grid.
QIcon wallet(const QColor &color);
QIcon arrowUp(const QColor &color);   // credit given
QIcon arrowDown(const QColor &color); // payment collected
QIcon card(const QColor &color);
QIcon moreDots(const QColor &color);

} // namespace tillora::credit_icons

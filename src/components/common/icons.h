#pragma once

#include <QColor>
#include <QIcon>

#include "components/common/theme.h"

namespace tillora::icons {

// A line drawing on a 24-unit grid (SVG path elements) as an icon in one colour.
QIcon lineIcon(const QString &svgBody, const QColor &color, double strokeWidth = 2.0);

// Our own line icons on a 24-unit grid, drawn in one colour.
QIcon checkCircle(const QColor &color = theme::onFill());
QIcon check(const QColor &color = theme::onFill());
QIcon errorCircle(const QColor &color = theme::onFill());
QIcon infoCircle(const QColor &color = theme::onFill());
QIcon backspace(const QColor &color = theme::ink());
QIcon chevronLeft(const QColor &color = theme::ink());
QIcon chevronRight(const QColor &color = theme::ink());
// Line icons every area uses: one drawing each.
QIcon person(const QColor &color = theme::ink());
QIcon close(const QColor &color = theme::ink());
QIcon search(const QColor &color = theme::ink());
QIcon plus(const QColor &color = theme::ink());
QIcon minus(const QColor &color = theme::ink());
QIcon delivery(const QColor &color = theme::ink());

// The icon with every opaque pixel painted in color (white icons on brand buttons, black tabs).
QIcon tinted(const QIcon &icon, const QColor &color);

} // namespace tillora::icons

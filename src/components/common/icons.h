#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::icons {

// A line drawing on a 24-unit grid (SVG path elements) as an icon in one colour.
QIcon lineIcon(const QString &svgBody, const QColor &color, double strokeWidth = 2.0);

// Our own line icons on a 24-unit grid, drawn in one colour.
QIcon checkCircle(const QColor &color = Qt::white);
QIcon check(const QColor &color = Qt::white);
QIcon errorCircle(const QColor &color = Qt::white);
QIcon infoCircle(const QColor &color = Qt::white);
QIcon backspace(const QColor &color = Qt::black);
QIcon chevronLeft(const QColor &color = Qt::black);
QIcon chevronRight(const QColor &color = Qt::black);
// Line icons every area uses: one drawing each.
QIcon person(const QColor &color = Qt::black);
QIcon close(const QColor &color = Qt::black);
QIcon search(const QColor &color = Qt::black);
QIcon plus(const QColor &color = Qt::black);
QIcon minus(const QColor &color = Qt::black);
QIcon delivery(const QColor &color = Qt::black);

// The icon with every opaque pixel painted in color (white icons on brand buttons, black tabs).
QIcon tinted(const QIcon &icon, const QColor &color);

} // namespace tillora::icons

#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace tillora::table_icons {

// Line icons of the tables screen, on the shared 24-unit grid.
QIcon edit(const QColor &color);
QIcon done(const QColor &color);
QIcon addSection(const QColor &color);
QIcon seat(const QColor &color);
QIcon receipt(const QColor &color);
QIcon arrowForward(const QColor &color);

// A chair seen from above, its back at the top of the box; painted directly, since a floor of many
// tables draws hundreds of them.
void paintChair(QPainter &painter, const QRectF &box, const QColor &color);
// Fork and knife.
void paintRestaurant(QPainter &painter, const QRectF &box, const QColor &color);
// A pencil.
void paintEdit(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace tillora::table_icons

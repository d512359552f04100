/*
 * Makes the tables screen's icons in two ways: QIcons from short path strings on a 24-unit grid,
 * passed to icons::lineIcon with a colour and sometimes a stroke width, and painter functions that
 * draw directly into a given box. The painter functions map the same 24-unit grid into the box and
 * save and restore the painter, so their pen, brush and transform do not reach the caller.
 * paintEdit draws the pencil of kEdit by hand.
 */
#include "screens/tables/table_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "components/common/icons.h"

namespace tillora::table_icons {

namespace {
const char *kEdit = "<path d='M4 20h4L19 9l-4-4L4 16z'/><path d='M13.5 6.5l4 4'/>";
} // namespace

QIcon edit(const QColor &color) { return icons::lineIcon(QString::fromLatin1(kEdit), color); }

// A heavier stroke of 2.4 than the default.
QIcon done(const QColor &color) { return icons::lineIcon(QStringLiteral("<path d='M5 12.5l4.5 4.5L19 7.5'/>"), color, 2.4); }

QIcon addSection(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='3' width='7' height='7' rx='1.5'/><rect x='14' y='3' width='7'"
                                          " height='7' rx='1.5'/><rect x='3' y='14' width='7' height='7' rx='1.5'/>"
                                          "<path d='M17.5 14v7M14 17.5h7'/>"),
                           color);
}

QIcon seat(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M7 3v9h10V3'/><path d='M5 12h14v3H5z'/><path d='M7 15v6M17 15v6'/>"),
                           color);
}

QIcon receipt(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M5 3h14v18l-2.5-1.5L14 21l-2-1.5L10 21l-2.5-1.5L5 21z'/>"
                                          "<path d='M9 8h6M9 12h6'/>"),
                           color);
}

QIcon arrowForward(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M4 12h15M13 6l6 6-6 6'/>"), color, 2.2);
}


// Scales by the box width alone for both axes, so the chair keeps its shape and hangs from the top
// left of a box that is not square.
void paintChair(QPainter &p, const QRectF &box, const QColor &color) {
    const double u = box.width() / 24.0;
    const QPointF o = box.topLeft();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The back: a bar across the top.
    p.drawRoundedRect(QRectF(o.x() + 2 * u, o.y() + 2 * u, 20 * u, 6 * u), 3 * u, 3 * u);
    // The seat, a little narrower, below it.
    p.drawRoundedRect(QRectF(o.x() + 4 * u, o.y() + 9.5 * u, 16 * u, 12.5 * u), 4 * u, 4 * u);
    p.restore();
}

// Unlike the chair, this scales width and height apart, so a box that is not square stretches the
// fork and knife.
void paintRestaurant(QPainter &p, const QRectF &box, const QColor &color) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath fork;
    fork.moveTo(7, 3);
    fork.lineTo(7, 21);
    fork.moveTo(5, 3);
    fork.lineTo(5, 8);
    // The lower half of a circle 4 across joins the outer tines, running from (5, 8) under the
    // handle to (9, 8).
    fork.arcTo(5, 6, 4, 4, 180, 180);
    fork.lineTo(9, 3);
    QPainterPath knife;
    knife.moveTo(17, 21);
    knife.lineTo(17, 3);
    // The blade bulges left from the top of the handle down to x 14, then closes back to the
    // handle at y 13.
    knife.cubicTo(15, 4.5, 14, 7, 14, 10);
    knife.lineTo(14, 13);
    knife.lineTo(17, 13);
    p.drawPath(fork);
    p.drawPath(knife);
    p.restore();
}

// Matches kEdit point for point with a 2.2 stroke, for places that paint rather than take a QIcon.
void paintEdit(QPainter &p, const QRectF &box, const QColor &color) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath pencil;
    pencil.moveTo(4, 20);
    pencil.lineTo(8, 20);
    pencil.lineTo(19, 9);
    pencil.lineTo(15, 5);
    pencil.lineTo(4, 16);
    pencil.closeSubpath();
    pencil.moveTo(13.5, 6.5);
    pencil.lineTo(17.5, 10.5);
    p.drawPath(pencil);
    p.restore();
}

} // namespace tillora::table_icons

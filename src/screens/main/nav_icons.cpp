/*
 * Draws the navigation's line icons with QPainter rather than loading image files. Each icon is a
 * lambda that paints on a 24-unit grid. draw() gives that lambda a 72-pixel transparent pixmap
 * scaled by three, an antialiased round-capped pen in the requested colour and no brush, then
 * wraps the pixmap in a QIcon. navTabIcon picks the lambda by section and always paints in
 * theme::ink(), while syncIcon takes its colour from the caller.
 */
#include "screens/main/nav_icons.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include "components/common/theme.h"

namespace tillora {

namespace {

// The scale of 3 maps the 24-unit drawing grid onto the 72-pixel pixmap, so the 1.8-unit pen ends
// up 5.4 pixels wide. The fill comes first because a new QPixmap's contents are uninitialised and
// would show behind the strokes.
QIcon draw(const QColor &color, const std::function<void(QPainter &)> &paint) {
    QPixmap pixmap(72, 72);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(3, 3);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paint(p);
    // Ends the painter while the pixmap is still in scope, so every stroke is in it before the
    // icon is made.
    p.end();
    return QIcon(pixmap);
}

// Draws eight teeth at 45° steps, each a radial stroke from radius 7.2 to 9.6 around the centre
// (12, 12). For i = 2 the angle is 90°, so that tooth runs from (12, 19.2) to (12, 21.6).
void gear(QPainter &p) {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(i * 45.0);
        teeth.moveTo(12 + 7.2 * qCos(a), 12 + 7.2 * qSin(a));
        teeth.lineTo(12 + 9.6 * qCos(a), 12 + 9.6 * qSin(a));
    }
    // The teeth need a thicker, flat-ended pen. save() and restore() put the caller's 1.8-unit
    // round pen back for the two rings drawn after them.
    QPen pen = p.pen();
    pen.setWidthF(3.0);
    pen.setCapStyle(Qt::FlatCap);
    p.save();
    p.setPen(pen);
    p.drawPath(teeth);
    p.restore();
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
    p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
}

} // namespace

QIcon navTabIcon(NavTab tab) {
    const QColor ink = theme::ink();
    switch (tab) {
    case NavTab::billing:
        return draw(ink, [](QPainter &p) {
            p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
            p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
            p.drawLine(QPointF(9.5, 9.5), QPointF(9.5, 19.5));
            p.drawLine(QPointF(9.5, 14.5), QPointF(20.5, 14.5));
        });
    case NavTab::tables:
        return draw(ink, [](QPainter &p) {
            p.drawLine(QPointF(3, 9), QPointF(21, 9));
            p.drawLine(QPointF(12, 9), QPointF(12, 19));
            p.drawLine(QPointF(8, 19), QPointF(16, 19));
            p.drawLine(QPointF(4, 9), QPointF(4, 19));
            p.drawLine(QPointF(20, 9), QPointF(20, 19));
            p.drawLine(QPointF(5, 5.5), QPointF(19, 5.5));
        });
    case NavTab::delivery:
        return draw(ink, [](QPainter &p) {
            p.drawEllipse(QPointF(6, 17), 2.6, 2.6);
            p.drawEllipse(QPointF(18.5, 17), 2.6, 2.6);
            QPainterPath body;
            body.moveTo(8.6, 17);
            body.lineTo(14, 17);
            body.lineTo(16, 10);
            body.lineTo(13.5, 6.5);
            p.drawPath(body);
            p.drawLine(QPointF(16, 10), QPointF(18.5, 14.4));
            p.drawRect(QRectF(3, 8.5, 6, 4.5));
        });
    case NavTab::sales:
        return draw(ink, [](QPainter &p) {
            for (int i = 0; i < 3; ++i) {
                const double y = 6 + i * 6;
                QPainterPath tick;
                tick.moveTo(3.5, y);
                tick.lineTo(5, y + 1.5);
                tick.lineTo(8, y - 1.5);
                p.drawPath(tick);
                p.drawLine(QPointF(11, y), QPointF(20.5, y));
            }
        });
    case NavTab::products:
        return draw(ink, [](QPainter &p) {
            QPainterPath tri;
            tri.moveTo(12, 3);
            tri.lineTo(16.8, 10.5);
            tri.lineTo(7.2, 10.5);
            tri.closeSubpath();
            p.drawPath(tri);
            p.drawEllipse(QPointF(17, 17), 3.5, 3.5);
            p.drawRect(QRectF(3.5, 13.5, 7, 7));
        });
    case NavTab::customers:
        return draw(ink, [](QPainter &p) {
            p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
            p.drawEllipse(QPointF(16.5, 8.5), 2.6, 2.6);
            QPainterPath a;
            a.moveTo(2.5, 19.5);
            a.cubicTo(2.5, 13.5, 15.5, 13.5, 15.5, 19.5);
            p.drawPath(a);
            QPainterPath b;
            b.moveTo(16.5, 14);
            b.cubicTo(19.5, 14, 21.5, 16, 21.5, 19.5);
            p.drawPath(b);
        });
    case NavTab::credits:
        return draw(ink, [](QPainter &p) {
            p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
            p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
            p.drawLine(QPointF(6, 15), QPointF(10, 15));
        });
    case NavTab::reports:
        return draw(ink, [](QPainter &p) {
            p.drawRect(QRectF(4.5, 11.5, 3.5, 8));
            p.drawRect(QRectF(10.25, 5.5, 3.5, 14));
            p.drawRect(QRectF(16, 8.5, 3.5, 11));
        });
    case NavTab::more:
        return draw(ink, [](QPainter &p) {
            // The brush takes the pen colour so the nine dots are filled rather than outlined.
            // Their centres step by 6.5 units and sit at 5.5, 12 and 18.5 on each axis.
            p.setBrush(p.pen().color());
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) p.drawEllipse(QPointF(5.5 + c * 6.5, 5.5 + r * 6.5), 1.3, 1.3);
        });
    case NavTab::settings:
        return draw(ink, gear);
    }
    // Reached only for a value outside the enum, and gives a null icon.
    return {};
}

QIcon syncIcon(const QColor &color) {
    return draw(color, [](QPainter &p) {
        // Qt arc angles are in sixteenths of a degree. Each arc spans 150°, one starting at 30°
        // and one at 210°, which leaves two 30° gaps where the arrow heads sit.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 210 * 16, 150 * 16);
        // Arrow heads at the end of each arc.
        QPainterPath heads;
        // Each head is a corner made of two 3-unit strokes. The second moveTo starts a new
        // subpath, so no line joins the two heads.
        heads.moveTo(18.6, 5.6);
        heads.lineTo(18.6, 8.6);
        heads.lineTo(15.6, 8.6);
        heads.moveTo(5.4, 18.4);
        heads.lineTo(5.4, 15.4);
        heads.lineTo(8.4, 15.4);
        p.drawPath(heads);
    });
}

} // namespace tillora

/*
 * Draws the print page icons. Most are line icons built from SVG fragments through icons::lineIcon
 * with a 1.8 stroke on a 24-unit grid. The roll icons get their widths and torn edge from one
 * half-width. The filled check circle is painted straight into pixmaps at a range of sizes.
 */
#include "screens/settings/print_settings_icons.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPixmap>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora::print_icons {

namespace {

QIcon fromSvg(const QString &body, const QColor &color) { return icons::lineIcon(body, color, 1.8); }

// A paper roll seen from the front: the roll on top, the paper hanging from it; wider paper gives
// a wider strip so the three thermal sizes are told apart at a glance.
QIcon roll(double halfWidth, const QColor &color) {
    // The paper is centred on x = 12. Example: a half-width of 8 gives edges at 4 and 20.
    const double left = 12 - halfWidth;
    const double right = 12 + halfWidth;
    // The torn lower edge: a zigzag of teeth about 1.6 wide.
    const int teeth = std::max(2, int(std::lround(2 * halfWidth / 1.6)));
    QString edge;
    for (int i = 1; i <= teeth; ++i)
        edge += QStringLiteral(" L%1 %2").arg(left + 2 * halfWidth * i / teeth).arg(i % 2 ? 18.8 : 20);
    // The roll is one unit wider than the paper on each side. Of the two text lines, the second
    // ends at 12 + halfWidth / 3, which is about 14.7 for a half-width of 8.
    return fromSvg(QStringLiteral("<rect x='%1' y='3' width='%2' height='4' rx='2'/>"
                                  "<path d='M%3 7V20%4V7'/>"
                                  "<path d='M%5 11.5H%6M%5 14.5H%7'/>")
                       .arg(left - 1)
                       .arg(2 * halfWidth + 2)
                       .arg(left)
                       .arg(edge)
                       .arg(left + 2)
                       .arg(right - 2)
                       .arg(12 + halfWidth / 3),
                   color);
}

} // namespace

QIcon stop(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='12' r='9'/><rect x='8.8' y='8.8' width='6.4' height='6.4' rx='1'/>"),
                   color);
}

QIcon checkCircleFilled(const QColor &color) {
    QIcon icon;
    // One pixmap per size, so QIcon can pick a drawn size rather than scale a single image.
    for (int px : {16, 20, 22, 24, 32, 40, 48, 64}) {
        QPixmap pixmap(px, px);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales grid units to pixels; for example, at 48 px one unit is 2 px.
        const double unit = px / 24.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12 * unit, 12 * unit), 10 * unit, 10 * unit);
        QPen pen(theme::onFill(), 2.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF points[] = {{7.6 * unit, 12.4 * unit}, {10.6 * unit, 15.3 * unit}, {16.4 * unit, 9.2 * unit}};
        painter.drawPolyline(points, 3);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon pageSize(const QString &size, const QColor &color) {
    // Thermal sizes match by prefix, "A4" matches exactly, and any other size falls through to the
    // smaller sheet.
    if (size.startsWith(QLatin1String("58"))) return roll(4.5, color);
    if (size.startsWith(QLatin1String("72"))) return roll(6.5, color);
    if (size.startsWith(QLatin1String("80"))) return roll(8, color);
    if (size == QLatin1String("A4"))
        return fromSvg(QStringLiteral("<path d='M6 2.5h8.5L19 7v14.5H6z'/><path d='M14.5 2.5V7H19'/>"
                                      "<path d='M9 11h7M9 14h7M9 17h5'/>"),
                       color);
    return fromSvg(QStringLiteral("<path d='M7.5 6h6.5l3 3v11H7.5z'/><path d='M14 6v3h3'/><path d='M10 13h4.5M10 16h3'/>"),
                   color);
}

} // namespace tillora::print_icons

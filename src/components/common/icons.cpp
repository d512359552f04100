/*
 * Draws line icons from SVG fragments on a 24-unit grid in one colour and stroke width, at a fixed
 * set of pixel sizes. Drawn icons are kept in a GUI-thread cache keyed by colour, stroke and
 * drawing. The named icons all call lineIcon with a stroke of 2. tinted repaints any icon's opaque
 * pixels in one colour.
 */
#include "components/common/icons.h"

#include <utility>

#include <QCache>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QThread>

namespace tillora::icons {

namespace {

// Pixmaps at the sizes controls ask for (up to twice the largest, 60), so the icon stays sharp at
// device pixel ratio 2.
QIcon drawLineIcon(const QString &body, const QColor &color, double strokeWidth) {
    // Only the RGB part of the colour goes into the SVG; its alpha is applied as painter opacity
    // below.
    const QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                                       "stroke='%1' stroke-width='%2' stroke-linecap='round' "
                                       "stroke-linejoin='round'>%3</svg>")
                            .arg(color.name(QColor::HexRgb))
                            .arg(strokeWidth)
                            .arg(body);
    // One parse of the SVG serves all twelve sizes.
    QSvgRenderer renderer(svg.toUtf8());
    QIcon icon;
    for (int px : {16, 20, 22, 24, 32, 40, 44, 48, 64, 80, 96, 128}) {
        QPixmap pixmap(px, px);
        // Without the transparent fill the pixmap starts with undefined contents.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Twelve renders make an icon, and pages ask for the same few at every opening (a receipt per
// recent bill, a chevron per pager, an icon per category): drawn icons are kept, the last used
// kept longest. About 175 KB each, so a bounded number.
constexpr int kKeptIcons = 64;

// Created on first use and deleted by a post routine, which runs while QCoreApplication is being
// destroyed.
QCache<QString, QIcon> &drawnIcons() {
    static QCache<QString, QIcon> *drawn = nullptr;
    if (!drawn) {
        // Every insert costs the default 1, so at most 64 icons are kept; the least recently used
        // is dropped first.
        drawn = new QCache<QString, QIcon>(kKeptIcons);
        // Pixmaps go before the application that made them.
        qAddPostRoutine([] { delete std::exchange(drawn, nullptr); });
    }
    return *drawn;
}

} // namespace

QIcon lineIcon(const QString &body, const QColor &color, double strokeWidth) {
    // Pixmaps belong to the GUI thread, and so does this cache.
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    QCache<QString, QIcon> &drawn = drawnIcons();
    // HexArgb keeps colours that differ only in alpha apart, since they are drawn at different
    // opacities.
    const QString key = color.name(QColor::HexArgb) + u' ' + QString::number(strokeWidth) + u' ' + body;
    if (const QIcon *kept = drawn.object(key)) return *kept;
    QIcon icon = drawLineIcon(body, color, strokeWidth);
    // The cache takes ownership of the heap copy; the caller gets its own copy.
    drawn.insert(key, new QIcon(icon));
    return icon;
}

namespace {
// Gives every named icon below the same stroke width of 2.
QIcon fromSvg(const QString &body, const QColor &color) { return lineIcon(body, color, 2.0); }
} // namespace

QIcon checkCircle(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='12' r='9.5'/><path d='M7.8 12.3l2.8 2.8 5.6-5.8'/>"), color);
}

QIcon person(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='8' r='4'/><path d='M4.5 20a7.5 7.5 0 0 1 15 0'/>"), color);
}

QIcon close(const QColor &color) { return fromSvg(QStringLiteral("<path d='M6 6l12 12M18 6L6 18'/>"), color); }

QIcon search(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='10.5' cy='10.5' r='6.5'/><path d='M15.5 15.5l5 5'/>"), color);
}

QIcon plus(const QColor &color) { return fromSvg(QStringLiteral("<path d='M12 5v14M5 12h14'/>"), color); }

QIcon minus(const QColor &color) { return fromSvg(QStringLiteral("<path d='M5 12h14'/>"), color); }

QIcon delivery(const QColor &color) {
    return fromSvg(QStringLiteral("<path d='M3 7h11v9H3z'/><path d='M14 10h4l3 3v3h-7'/>"
                                  "<circle cx='7' cy='17.5' r='1.8'/><circle cx='17.5' cy='17.5' r='1.8'/>"),
                   color);
}

QIcon check(const QColor &color) { return fromSvg(QStringLiteral("<path d='M4.5 12.5l4.8 4.8L19.5 7'/>"), color); }

QIcon errorCircle(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='12' r='9.5'/><path d='M12 7v6'/><path d='M12 16.6v.2'/>"),
                   color);
}

QIcon infoCircle(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='12' r='9.5'/><path d='M12 11v6'/><path d='M12 7.4v.2'/>"),
                   color);
}

QIcon backspace(const QColor &color) {
    return fromSvg(QStringLiteral("<path d='M8.5 5H20a1.5 1.5 0 0 1 1.5 1.5v11A1.5 1.5 0 0 1 20 19H8.5L2.5 12z'/>"
                                  "<path d='M11 9l6 6M17 9l-6 6'/>"),
                   color);
}

QIcon chevronLeft(const QColor &color) { return fromSvg(QStringLiteral("<path d='M15 5l-7 7 7 7'/>"), color); }

QIcon chevronRight(const QColor &color) { return fromSvg(QStringLiteral("<path d='M9 5l7 7-7 7'/>"), color); }

QIcon tinted(const QIcon &icon, const QColor &color) {
    // A null icon has nothing to paint and is returned as it is.
    if (icon.isNull()) return icon;
    QIcon out;
    QList<QSize> sizes = icon.availableSizes();
    // An icon that reports no sizes is still rendered at 24 and 48.
    if (sizes.isEmpty()) sizes = {QSize(24, 24), QSize(48, 48)};
    for (const QSize &size : sizes) {
        QPixmap pixmap = icon.pixmap(size);
        QPainter painter(&pixmap);
        // SourceIn keeps each pixel's alpha and replaces its colour, so transparent areas stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        out.addPixmap(pixmap);
    }
    return out;
}

} // namespace tillora::icons

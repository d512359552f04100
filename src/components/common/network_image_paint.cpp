/*
 * Draws an image address into a rectangle through the shared NetworkImage. Asking for its state on
 * each paint starts the fetch; a spinner or an icon is then drawn until the picture loads. A
 * loaded picture is cropped to cover the rectangle and cached at that size. Also provides the grey
 * picture icon and the drawn placeholder used when there is no address. Sizes are logical; the
 * painter device's pixel ratio sets how many real pixels are scaled and drawn.
 */
#include "components/common/network_image.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {


QIcon pictureIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='4' width='18' height='16' rx='2'/>"
                                          "<circle cx='9' cy='10' r='2'/><path d='M21 17l-5-5-9 8'/>"),
                           color, 1.7);
}

QPixmap placeholderPicture(const QSize &size, qreal devicePixelRatio) {
    // The pixmap is allocated in device pixels and tagged with the ratio, so painting in logical
    // coordinates stays sharp: at ratio 2, a 100x80 request is 200x160 pixels.
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    QLinearGradient ground(r.topLeft(), r.bottomLeft());
    ground.setColorAt(0, theme::pictureTop());
    ground.setColorAt(1, theme::pictureBottom());
    p.fillRect(r, ground);
    // A sun and two hills, in the brand's greens, as a picture still to come.
    const qreal s = std::min(r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(theme::pictureSun());
    // Every position and radius is a fraction of s, the shorter side, so the scene keeps its
    // proportions in a wide or tall rectangle. For s = 100, the sun has radius 9 and sits 18 right
    // of and 14 above the centre.
    p.drawEllipse(QPointF(r.center().x() + s * 0.18, r.center().y() - s * 0.14), s * 0.09, s * 0.09);
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.center().x() - s * 0.12, r.center().y() - s * 0.02);
    back.lineTo(r.center().x() + s * 0.22, r.center().y() + s * 0.22);
    back.lineTo(r.right(), r.center().y() + s * 0.06);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.setBrush(theme::pictureHillFar());
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.center().y() + s * 0.2);
    // The near hill curves down from a fifth below the centre on the left toward the bottom right.
    // It is drawn after the far hill so that it overlaps it.
    front.quadTo(r.center().x(), r.center().y() + s * 0.05, r.right(), r.bottom() - s * 0.06);
    front.lineTo(r.right(), r.bottom());
    front.lineTo(r.left(), r.bottom());
    front.closeSubpath();
    p.setBrush(theme::pictureHillNear());
    p.drawPath(front);
    return picture;
}

namespace {

// Pictures at the size they were last drawn, so a repaint does not scale again.
QPixmap fitted(const QString &url, const QPixmap &picture, const QSize &size, qreal dpr) {
    // Cost is counted as 4 bytes per pixel, so this function-wide static holds about 16 MiB of
    // scaled pictures across all calls, and QCache drops the least recently used entries beyond
    // that.
    static QCache<QString, QPixmap> scaled(16 * 1024 * 1024);
    // The key holds the logical size and the ratio, so one address drawn at two sizes, or on
    // screens with different ratios, keeps two entries.
    const QString key = url + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('x') + QString::number(dpr);
    if (QPixmap *hit = scaled.object(key)) return *hit;
    const QSize pixels = size * dpr;
    // KeepAspectRatioByExpanding gives the smallest size that covers the target. For example, a
    // 400x300 picture for 100x100 pixels scales to 133x100, and the copy cuts 16 columns from each
    // side to centre the crop.
    const QSize cover = picture.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
    QPixmap out = picture.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .copy((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2,
                            pixels.width(), pixels.height());
    out.setDevicePixelRatio(dpr);
    // The cost is at least 1, so even an empty pixmap is charged something.
    scaled.insert(key, new QPixmap(out), std::max(1, int(out.width() * out.height() * 4)));
    return out;
}

void paintSpinner(QPainter &painter, const QRect &rect, int size, const QColor &color, int angle) {
    // The spinner is half the icon size, clamped between 8 and 24 pixels; the default iconSize of
    // 40 gives 20.
    const int d = std::max(8, std::min(size / 2, 24));
    const QRectF arc(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. Starting the 270-degree arc at minus the tick
    // angle makes it turn clockwise as the angle grows.
    painter.drawArc(arc, -angle * 16, 270 * 16);
    painter.restore();
}

} // namespace

void paintNetworkImage(QPainter &painter, const QRect &rect, const QString &url, const NetworkImageLook &look) {
    // Without a paint device the ratio falls back to 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect iconRect(rect.center().x() - look.iconSize / 2 + 1, rect.center().y() - look.iconSize / 2 + 1,
                         look.iconSize, look.iconSize);
    if (url.isEmpty()) {
        if (look.missing.isNull())
            painter.drawPixmap(rect, placeholderPicture(rect.size(), dpr));
        else
            look.missing.paint(&painter, iconRect);
        return;
    }
    NetworkImage &images = NetworkImage::shared();
    // The first ask starts the fetch and returns loading. NetworkImage's finished signal is what
    // prompts the repaint that reaches the loaded case.
    switch (images.state(url)) {
    case NetworkImage::State::loaded:
        // Drawn at the top-left with no target size, because fitted already returns rect's size in
        // device pixels tagged with the ratio.
        painter.drawPixmap(rect.topLeft(), fitted(url, images.pixmap(url), rect.size(), dpr));
        return;
    case NetworkImage::State::loading:
        if (look.loading.isNull())
            paintSpinner(painter, rect, look.iconSize, look.spinnerColor, images.spinnerAngle());
        else
            look.loading.paint(&painter, iconRect);
        return;
    case NetworkImage::State::failed:
        (look.failed.isNull() ? pictureIcon() : look.failed).paint(&painter, iconRect);
        return;
    }
}

} // namespace tillora

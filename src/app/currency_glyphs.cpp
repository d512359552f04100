/*
 * Maps currency codes and private-use code points to one of three signs and renders that sign's
 * SVG resource in a single colour. image() is the only renderer: pixmap() converts its result and
 * icon() gathers pixmaps at several sizes. image() calls installAssets() first, so it works even
 * if the resources were not yet registered.
 */
#include "app/currency_glyphs.h"

#include <QPainter>
#include <QSvgRenderer>

#include "app/assets.h"

namespace tillora {

std::optional<CurrencyGlyphs::Sign> CurrencyGlyphs::forCurrencyCode(const QString &code) {
    if (code == QLatin1String("AED")) return Sign::dirham;
    if (code == QLatin1String("OMR")) return Sign::rial;
    if (code == QLatin1String("SAR")) return Sign::riyal;
    return std::nullopt;
}

// The enum values are the code points themselves, so each case compares against the sign's own
// value.
std::optional<CurrencyGlyphs::Sign> CurrencyGlyphs::forCodePoint(char32_t codePoint) {
    switch (codePoint) {
    case char32_t(Sign::riyal): return Sign::riyal;
    case char32_t(Sign::dirham): return Sign::dirham;
    case char32_t(Sign::rial): return Sign::rial;
    default: return std::nullopt;
    }
}

QString CurrencyGlyphs::resourcePath(Sign sign) {
    switch (sign) {
    case Sign::riyal: return QStringLiteral(":/assets/currency/riyal.svg");
    case Sign::dirham: return QStringLiteral(":/assets/currency/dirham.svg");
    case Sign::rial: return QStringLiteral(":/assets/currency/rial.svg");
    }
    // Reached only for a value outside the enum; the empty path makes image() return a transparent
    // square.
    return {};
}

QImage CurrencyGlyphs::image(Sign sign, int pixelSize, const QColor &color, qreal devicePixelRatio) {
    installAssets();
    // A ratio of zero or less falls back to 1, and the side is rounded and at least one pixel: 24
    // logical pixels at ratio 1.5 give a 36-pixel square.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int side = qMax(1, qRound(pixelSize * ratio));
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(sign));
    if (!renderer.isValid()) return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, side, side));
    // The drawings are black; keep their coverage and take the wanted colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    // Set after painting, the ratio makes the image report pixelSize logical pixels while holding
    // side device pixels.
    out.setDevicePixelRatio(ratio);
    return out;
}

QPixmap CurrencyGlyphs::pixmap(Sign sign, int pixelSize, const QColor &color, qreal devicePixelRatio) {
    return QPixmap::fromImage(image(sign, pixelSize, color, devicePixelRatio));
}

QIcon CurrencyGlyphs::icon(Sign sign, const QColor &color) {
    QIcon icon;
    // Five sizes at ratio 1 let QIcon pick the nearest one for each use.
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(pixmap(sign, size, color));
    return icon;
}

} // namespace tillora

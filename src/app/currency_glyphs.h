#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace tillora {

// The three currency signs of the "Currency" asset font, drawn from our own SVG files. Each sign
// keeps its private-use code point, so text that carries the code point can be mapped back.
class CurrencyGlyphs {
public:
    enum class Sign : char32_t { riyal = 0xE001, dirham = 0xE002, rial = 0xE003 };

    CurrencyGlyphs() = delete;

    // "AED" dirham, "OMR" rial, "SAR" riyal; none for any other code.
    static std::optional<Sign> forCurrencyCode(const QString &code);
    static std::optional<Sign> forCodePoint(char32_t codePoint);
    static QChar codePoint(Sign sign) { return QChar(char16_t(sign)); }
    // The resource path of the drawing, e.g. ":/assets/currency/dirham.svg".
    static QString resourcePath(Sign sign);

    // The sign filling a square of pixelSize logical pixels in one colour, on a transparent
    // background. devicePixelRatio > 1 renders sharper pixels for high-density screens.
    static QImage image(Sign sign, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
    static QPixmap pixmap(Sign sign, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(Sign sign, const QColor &color);
};

} // namespace tillora

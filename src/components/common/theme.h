#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

#include "app/assets.h"
#include "app/brand_theme.h"

namespace tillora::theme {

// The brand colour and the few shades the shared controls agree on.
inline QColor brand() { return QColor::fromRgba(kBrandColor); }
inline QColor brandDark() { return QColor::fromRgba(0xFF0A5238); }
inline QColor success() { return QColor::fromRgba(0xFF43A047); } // green shade 600
inline QColor failure() { return QColor::fromRgba(0xFFF44336); } // red
inline QColor notice() { return QColor::fromRgba(0xFFFF9800); }  // orange
inline QColor textDark() { return QColor::fromRgba(0xFF1F2421); }
inline QColor textGrey() { return QColor::fromRgba(0xFF8A8F8C); }
inline QColor border() { return QColor::fromRgba(0xFFD5D9D7); }
inline QColor keyFill() { return QColor::fromRgba(0xFFEFF1F0); }
inline QColor disabledFill() { return QColor::fromRgba(0xFFF4F5F4); }

// Family name of the Latin display font; start-up maps it to an installed font.
inline const QString &displayFamily() { return kHeadingFontFamily; }

// The display font at a pixel size and a CSS weight (100 to 900).
QFont displayFont(double pixelSize, int weight = 400);

// "#rrggbb" or "#aarrggbb" for style sheets.
QString css(const QColor &color);

// The light grey-green ground of a whole page (the counter, the sign-in screen).
inline QColor pageGround() { return QColor(0xF7, 0xF8, 0xF7); }
void fillWithPageGround(QWidget *page);

// A list card's ground: the brand colour faintly, a little stronger under the mouse.
void paintTintedCard(QWidget *card);

} // namespace tillora::theme

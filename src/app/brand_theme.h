#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace tillora {

// The colour scheme derived from the brand colour, and the one style sheet every screen shares.
struct BrandColors {
    QColor primary;          // the brand colour: primary buttons, selected tabs and entries, chips, titles
    QColor onPrimary;        // text on primary
    QColor primaryContainer; // low-opacity brand tint: bars, unselected menu tiles
    QColor onPrimaryContainer;
    QColor surface;          // window background
    QColor surfaceVariant;   // input and card backgrounds
    QColor onSurface;
    QColor outline;
    QColor error;
};

inline constexpr QRgb kBrandColor = 0xFF0D6646;

BrandColors brandColors();
// Light and dark are the same: the look does not follow the system's dark mode.
QPalette brandPalette();
QString brandStyleSheet();

} // namespace tillora

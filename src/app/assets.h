#pragma once

#include <QString>

namespace tillora {

// The program's font families. They map to installed system fonts, so no font file of another
// program is shipped.
inline const QString kHeadingFontFamily = QStringLiteral("FunnelDisplay");
inline const QString kArabicFontFamily = QStringLiteral("Zain");

// Resource path of the logo shown on the sign-in screen and in the top bar.
inline const QString kTopLogoPath = QStringLiteral(":/assets/images/top-logo.png");

// Registers the embedded drawings (":/assets/...") and maps "FunnelDisplay" to DejaVu Sans and
// "Zain" to Noto Sans Arabic. Call after the QGuiApplication exists; calling again does no harm.
void installAssets();

} // namespace tillora

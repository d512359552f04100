#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tillora {

// Families the receipt panels ask for. They map to installed system fonts, so no font file of
// another program is shipped.
inline const QString kReceiptHeadingFamily = QStringLiteral("FunnelDisplay");
inline const QString kReceiptArabicFamily = QStringLiteral("Zain");
// The theme's body font on the systems the program runs on; named so panels render the same
// whatever the desktop's default is.
inline const QString kReceiptBodyFamily = QStringLiteral("DejaVu Sans");
// Text rows printed as pictures keep the printer's grid: this face at 10 units (20 dots) is as
// wide per character as the printer's 12-dot cell.
inline const QString kReceiptMonoFamily = QStringLiteral("DejaVu Sans Mono");

// Maps "FunnelDisplay" to DejaVu Sans and "Zain" to Noto Sans Arabic. Call after the
// QGuiApplication exists; calling again does no harm. Fallbacks after the first choice keep
// text readable where the first is missing.
inline void installFontSubstitutions() {
    if (QFont::substitutes(kReceiptHeadingFamily).isEmpty())
        QFont::insertSubstitutions(kReceiptHeadingFamily,
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    if (QFont::substitutes(kReceiptArabicFamily).isEmpty())
        QFont::insertSubstitutions(kReceiptArabicFamily, {QStringLiteral("Noto Sans Arabic"),
                                                          QStringLiteral("Noto Naskh Arabic"),
                                                          QStringLiteral("DejaVu Sans")});
}

} // namespace tillora

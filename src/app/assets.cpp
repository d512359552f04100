#include "app/assets.h"

#include <QFont>
#include <QStringList>

// Outside any namespace, as the resource initialiser requires. The drawings live in a static
// library, where the linker would otherwise drop them.
static void initAssetResources() { Q_INIT_RESOURCE(assets); }

namespace tillora {

void installAssets() {
    static const bool resources = (initAssetResources(), true);
    Q_UNUSED(resources);
    // Fallbacks after the first choice keep text readable where the first is missing.
    if (QFont::substitutes(kHeadingFontFamily).isEmpty())
        QFont::insertSubstitutions(kHeadingFontFamily, {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    if (QFont::substitutes(kArabicFontFamily).isEmpty())
        QFont::insertSubstitutions(kArabicFontFamily, {QStringLiteral("Noto Sans Arabic"),
                                                       QStringLiteral("Noto Naskh Arabic"), QStringLiteral("DejaVu Sans")});
}

} // namespace tillora

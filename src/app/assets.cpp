#include "app/assets.h"

#include "receipts/receipt_fonts.h"

// Outside any namespace, as the resource initialiser requires. The drawings live in a static
// library, where the linker would otherwise drop them.
static void initAssetResources() { Q_INIT_RESOURCE(assets); }

namespace tillora {

void installAssets() {
    static const bool resources = (initAssetResources(), true);
    Q_UNUSED(resources);
    // The screens and the rendered receipt sections share one mapping of the families.
    installFontSubstitutions();
}

} // namespace tillora

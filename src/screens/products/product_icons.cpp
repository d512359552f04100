/*
 * Builds the products screen's line icons, each by handing a fixed set of SVG path elements and
 * the caller's colour to icons::lineIcon, so each icon takes whatever colour the caller passes.
 */
#include "screens/products/product_icons.h"

#include "components/common/icons.h"

namespace tillora::products {

QIcon inventoryIcon(const QColor &color) {
    // The only icon here that passes a third argument to lineIcon; the others use its default.
    return icons::lineIcon(QStringLiteral("<path d='M3 7l9-4 9 4v10l-9 4-9-4z'/><path d='M3 7l9 4 9-4'/><path d='M12 11v10'/>"),
                           color, 1.8);
}

QIcon diningIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M7 3v8'/><path d='M5 3v5a2 2 0 0 0 4 0V3'/><path d='M7 11v10'/>"
                                          "<path d='M17 21V3c-2 1-3 4-3 8h3'/>"),
                           color);
}

QIcon fastFoodIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M4 11a8 6 0 0 1 16 0z'/><path d='M3 14h18'/>"
                                          "<path d='M4 17h16a0 0 0 0 1 0 0 3 3 0 0 1-3 3H7a3 3 0 0 1-3-3z'/>"),
                           color);
}

QIcon importIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M12 3v12'/><path d='M7 10l5 5 5-5'/><path d='M4 17v3h16v-3'/>"), color);
}

} // namespace tillora::products

/*
 * Builds the add-on icons from inline SVG bodies on a 24-unit grid, rendered by icons::lineIcon
 * with a 1.8-unit stroke in the given colour. addonIcon picks a body by its AddonIcon value.
 * puzzleIcon and cancelCircleIcon are fixed shapes for the add-on store and the deactivate action.
 */
#include "screens/more/addon_icons.h"

#include "components/common/icons.h"

namespace tillora {

namespace {

// Every icon in this file goes through this one helper, so they all share the stroke width of 1.8,
// the same as the pen of the navigation icons.
QIcon fromSvg(const QString &body, const QColor &color) {
    return icons::lineIcon(body, color, 1.8);
}

} // namespace

// Each case passes a fixed SVG fragment, and only the colour varies. The fragments carry no colour
// of their own, so the colour argument decides it.
QIcon addonIcon(AddonIcon icon, const QColor &color) {
    switch (icon) {
    case AddonIcon::shoppingCart:
        return fromSvg(QStringLiteral("<circle cx='9' cy='19.5' r='1.5'/><circle cx='17.5' cy='19.5' r='1.5'/>"
                                      "<path d='M2.5 3.5h2.8l2.3 11a1.5 1.5 0 0 0 1.5 1.2h8.5a1.5 1.5 0 0 0 1.4-1.1"
                                      "L21 7.5H6.2'/>"),
                       color);
    case AddonIcon::percent:
        return fromSvg(QStringLiteral("<path d='M18.5 5.5l-13 13'/><circle cx='7' cy='7' r='2.5'/>"
                                      "<circle cx='17' cy='17' r='2.5'/>"),
                       color);
    case AddonIcon::tableRestaurant:
        return fromSvg(QStringLiteral("<rect x='2.5' y='5.5' width='19' height='3.5' rx='1'/>"
                                      "<path d='M5.5 9v11M18.5 9v11M5.5 14.5h13'/>"),
                       color);
    case AddonIcon::creditCard:
        return fromSvg(QStringLiteral("<rect x='2.5' y='5' width='19' height='14' rx='2'/><path d='M2.5 9.8h19'/>"
                                      "<path d='M6 15h4'/>"),
                       color);
    case AddonIcon::deliveryScooter:
        return fromSvg(QStringLiteral("<circle cx='6' cy='17' r='2.5'/><circle cx='18' cy='17' r='2.5'/>"
                                      "<path d='M8.5 17h6.5l2-7.5h-3'/><path d='M17 9.5l1.2 5'/>"
                                      "<path d='M3 14V9.5h6V14'/>"),
                       color);
    case AddonIcon::restaurant:
        return fromSvg(QStringLiteral("<path d='M6 3v6.5a2.5 2.5 0 0 0 5 0V3'/><path d='M8.5 3v18'/>"
                                      "<path d='M18 21V3c-2.2 1.4-3.5 4-3.5 7.5V14H18'/>"),
                       color);
    case AddonIcon::bookOutlined:
        return fromSvg(QStringLiteral("<path d='M5 5a2 2 0 0 1 2-2h12v14H7a2 2 0 0 0-2 2z'/>"
                                      "<path d='M5 19a2 2 0 0 0 2 2h12v-4'/>"),
                       color);
    case AddonIcon::fileUpload:
        return fromSvg(QStringLiteral("<path d='M12 15V4'/><path d='M7.5 8.5L12 4l4.5 4.5'/>"
                                      "<path d='M4 15v3.5A1.5 1.5 0 0 0 5.5 20h13a1.5 1.5 0 0 0 1.5-1.5V15'/>"),
                       color);
    }
    // A value outside the enum gives a null icon.
    return {};
}

// Defaults to ink colour, while cancelCircleIcon defaults to onFill because it sits on the filled
// Deactivate button.
QIcon puzzleIcon(const QColor &color) {
    return fromSvg(QStringLiteral("<path d='M10 5a2 2 0 1 1 4 0v1h4a1 1 0 0 1 1 1v4h-1a2 2 0 1 0 0 4h1v4a1 1 0 0 1-1 1"
                                  "h-4v-1a2 2 0 1 0-4 0v1H6a1 1 0 0 1-1-1v-4h1a2 2 0 1 0 0-4H5V7a1 1 0 0 1 1-1h4z'/>"),
                   color);
}

QIcon cancelCircleIcon(const QColor &color) {
    return fromSvg(QStringLiteral("<circle cx='12' cy='12' r='9.5'/><path d='M9 9l6 6M15 9l-6 6'/>"), color);
}

} // namespace tillora

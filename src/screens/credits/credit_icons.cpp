/*
 * Makes the credits screen's icons: each function passes a fixed set of vector shapes and the
 * caller's colour to icons::lineIcon, so every call returns a new icon tinted as asked and nothing
 * is shared between calls.
 */
#include "screens/credits/credit_icons.h"

#include "components/common/icons.h"

namespace tillora::credit_icons {

QIcon wallet(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M4 7h15a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h11v3'/>"
                                          "<circle cx='16.5' cy='13.5' r='1.2'/>"),
                           color);
}

QIcon arrowUp(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M7 17L17 7M9 7h8v8'/>"), color);
}

QIcon arrowDown(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M17 7L7 17M15 17H7V9'/>"), color);
}

QIcon card(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='5' width='18' height='14' rx='2'/><path d='M3 10h18M7 15h4'/>"),
                           color);
}

// The three dots are the only shape here given a third lineIcon argument, 2.4; the other icons
// pass just shape and colour.
QIcon moreDots(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<circle cx='12' cy='5' r='1'/><circle cx='12' cy='12' r='1'/>"
                                          "<circle cx='12' cy='19' r='1'/>"),
                           color, 2.4);
}

} // namespace tillora::credit_icons

/*
 * Builds the delivery screen's icons, each by handing SVG markup and the caller's color to
 * icons::lineIcon, so every icon is drawn in whatever color is passed.
 */
#include "screens/delivery/delivery_icons.h"

#include "components/common/icons.h"

namespace tillora::delivery_icons {

QIcon history(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M3 12a9 9 0 1 0 3-6.7L3 8'/><path d='M3 3v5h5'/><path d='M12 7v5l3 2'/>"),
                           color);
}

QIcon pending(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 3'/>"), color);
}

QIcon car(const QColor &color) {
    // The markup is split over adjacent string literals, which are joined into one string before
    // the icon is built.
    return icons::lineIcon(QStringLiteral("<path d='M5 16V11l2-5h10l2 5v5'/><path d='M3 16h18v2H3z'/>"
                                          "<circle cx='7.5' cy='18.5' r='1.5'/><circle cx='16.5' cy='18.5' r='1.5'/>"
                                          "<path d='M5 11h14'/>"),
                           color);
}

QIcon calendar(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='5' width='18' height='16' rx='2'/><path d='M3 10h18'/>"
                                          "<path d='M8 3v4'/><path d='M16 3v4'/>"),
                           color);
}

} // namespace tillora::delivery_icons

/*
 * Builds the line icons for the pickers and the customers screens. Each function passes fixed
 * shape markup on the shared 24-unit grid to icons::lineIcon with the caller's colour, so one
 * shape can be drawn in any theme colour.
 */
#include "components/dataselect/picker_icons.h"

#include "components/common/icons.h"

namespace tillora::picker_icons {

// Each call builds a new icon from the markup. The caller picks the colour, as the customer picker
// does with theme::onFill() on its filled Add button.
QIcon personAdd(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<circle cx='10' cy='8' r='4'/><path d='M2.5 20.5c.8-4 3.8-6 7.5-6s6.7 2 7.5 6'/>"
                                          "<path d='M19 5v6M16 8h6'/>"),
                           color);
}

QIcon people(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<circle cx='9' cy='8' r='3.5'/><path d='M2.5 19.5c.7-3.6 3.3-5.5 6.5-5.5s5.8 1.9 6.5 5.5'/>"
                                          "<path d='M15.5 4.8a3.5 3.5 0 0 1 0 6.4'/><path d='M17.5 14.3c2.2.6 3.6 2.4 4 5.2'/>"),
                           color);
}

QIcon table(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='6' width='18' height='4' rx='1'/><path d='M6 10v9M18 10v9M9 14h6'/>"),
                           color);
}

} // namespace tillora::picker_icons

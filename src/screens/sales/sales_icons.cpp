/*
 * Builds the sales screens' line icons from inline vector markup. Each one is drawn through
 * icons::lineIcon in the caller's colour, with one stroke width shared by all of them. Every
 * function is independent and builds a fresh QIcon on each call; nothing is cached here, so a
 * caller that draws an icon often should keep the result.
 */
#include "screens/sales/sales_icons.h"

#include "components/common/icons.h"

namespace tillora::sales_icons {

namespace {
// The markup is a Latin-1 literal turned into a QString. The 2.0 stroke width is fixed for every
// icon, so they match one another at any colour.
QIcon draw(const char *body, const QColor &color) { return icons::lineIcon(QString::fromLatin1(body), color, 2.0); }
} // namespace

QIcon money(const QColor &c) {
    return draw("<rect x='2.5' y='6' width='19' height='12' rx='2'/><circle cx='12' cy='12' r='2.6'/>"
                "<path d='M6 9.5v5M18 9.5v5'/>", c);
}
QIcon creditCard(const QColor &c) {
    return draw("<rect x='2.5' y='5' width='19' height='14' rx='2'/><path d='M2.5 10h19M6 15h4'/>", c);
}
QIcon payment(const QColor &c) {
    return draw("<rect x='4' y='3' width='11' height='18' rx='2'/><path d='M8 17.5h3'/>"
                "<path d='M15 9h3.5a2 2 0 0 1 2 2v0a2 2 0 0 1-2 2H15'/>", c);
}
QIcon help(const QColor &c) {
    return draw("<circle cx='12' cy='12' r='9.5'/><path d='M9.4 9.3a2.7 2.7 0 0 1 5.2 1c0 1.8-2.6 2.3-2.6 4'/>"
                "<path d='M12 17.4v.1'/>", c);
}
QIcon shoppingBag(const QColor &c) {
    return draw("<path d='M5 8h14l-1.2 12.5H6.2z'/><path d='M9 10V6.5a3 3 0 0 1 6 0V10'/>", c);
}
QIcon store(const QColor &c) {
    return draw("<path d='M3.5 9.5L5 4h14l1.5 5.5'/><path d='M3.5 9.5h17a2.8 2.8 0 0 1-5.6 0a2.8 2.8 0 0 1-5.8 0a2.8 2.8 0 0 1-5.6 0'/>"
                "<path d='M5 12.5V20h14v-7.5M10 20v-5h4v5'/>", c);
}
// Used for the Invoice No row of the detail dialog and for the empty-month notice of the sales
// history.
QIcon receipt(const QColor &c) {
    return draw("<path d='M6 3h12v18l-2-1.4-2 1.4-2-1.4-2 1.4-2-1.4L6 21z'/><path d='M9 8h6M9 12h6M9 16h3'/>", c);
}
// Used for the Cashier row of the detail dialog.
QIcon badge(const QColor &c) {
    return draw("<rect x='4' y='5' width='16' height='15' rx='2'/><path d='M10 5V3h4v2'/><circle cx='12' cy='11' r='2.3'/>"
                "<path d='M8 17a4 4 0 0 1 8 0'/>", c);
}
// Used for the Pay Status row of the detail dialog.
QIcon payments(const QColor &c) {
    return draw("<rect x='5' y='8' width='16' height='10' rx='1.5'/><circle cx='13' cy='13' r='2'/>"
                "<path d='M3 6v9.5M3 6h14'/>", c);
}
// Drawn on the Reprint button in the on-fill colour.
QIcon printer(const QColor &c) {
    return draw("<path d='M7 9V3h10v6'/><rect x='3' y='9' width='18' height='8' rx='2'/><path d='M7 14h10v7H7z'/>", c);
}
// The month chip's icon. today and monthCalendar begin with this same frame markup and only add
// marks inside it, so the three share one outline.
QIcon calendar(const QColor &c) {
    return draw("<rect x='3.5' y='5' width='17' height='15.5' rx='2'/><path d='M3.5 10h17M8 3v4M16 3v4'/>", c);
}
// The calendar frame plus one filled-in day square.
QIcon today(const QColor &c) {
    return draw("<rect x='3.5' y='5' width='17' height='15.5' rx='2'/><path d='M3.5 10h17M8 3v4M16 3v4'/>"
                "<rect x='7.5' y='13' width='4' height='4' rx='0.5'/>", c);
}
QIcon weekView(const QColor &c) {
    return draw("<rect x='3' y='5' width='18' height='14' rx='2'/><path d='M3 10h18M9 10v9M15 10v9'/>", c);
}
// The calendar frame plus a grid of short day ticks.
QIcon monthCalendar(const QColor &c) {
    return draw("<rect x='3.5' y='5' width='17' height='15.5' rx='2'/><path d='M3.5 10h17M8 3v4M16 3v4'/>"
                "<path d='M7.5 13.5h1M11.5 13.5h1M15.5 13.5h1M7.5 17h1M11.5 17h1'/>", c);
}
// The outline of history is independent of the calendar icons.
QIcon history(const QColor &c) {
    return draw("<path d='M3.5 12a8.5 8.5 0 1 0 2.5-6'/><path d='M3 4v4h4'/><path d='M12 7.5V12l3 2'/>", c);
}

} // namespace tillora::sales_icons

/*
 * Line icons for the cafeteria screens, each built from a fixed string of SVG shape elements and
 * drawn through icons::lineIcon in the single colour the caller passes. Every public function
 * forwards its markup and colour to the private line helper, which fixes the stroke width, so all
 * icons share one weight. The functions are independent and keep no state.
 */
#include "components/billing_layouts/cafeteria/cafeteria_icons.h"

#include "components/common/icons.h"

namespace tillora::cafeteria_icons {

namespace {
// The markup is passed as Latin-1 text with a stroke width of 2.0 for every icon of this set.
QIcon line(const char *body, const QColor &color) { return icons::lineIcon(QString::fromLatin1(body), color, 2.0); }
} // namespace

QIcon drawer(const QColor &c) {
    return line("<rect x='3' y='11' width='18' height='9' rx='1.5'/><path d='M6 11V5h12v6'/><path d='M9 15.5h6'/>"
                "<path d='M9 8h6'/>",
                c);
}
QIcon notes(const QColor &c) {
    return line("<path d='M6 3h9l4 4v14H6z'/><path d='M15 3v4h4'/><path d='M9 11h7M9 14.5h7M9 18h4'/>", c);
}
QIcon table(const QColor &c) {
    return line("<path d='M3 9h18'/><path d='M5 9l-1 11M19 9l1 11'/><path d='M8 9v5h8V9'/><path d='M6 5h12'/>", c);
}
QIcon arrowDown(const QColor &c) { return line("<path d='M6 9l6 6 6-6'/>", c); }
QIcon trash(const QColor &c) {
    return line("<path d='M4 7h16'/><path d='M9 7V4h6v3'/><path d='M6 7l1 13h10l1-13'/><path d='M10 11v5M14 11v5'/>",
                c);
}
QIcon bag(const QColor &c) {
    return line("<path d='M5 8h14l-1 12H6z'/><path d='M9 10V6a3 3 0 0 1 6 0v4'/>", c);
}
QIcon searchOff(const QColor &c) {
    return line("<circle cx='10.5' cy='10.5' r='6'/><path d='M15 15l5 5'/><path d='M8 8l5 5M13 8l-5 5'/>", c);
}
QIcon category(const QColor &c) {
    return line("<rect x='4' y='4' width='7' height='7' rx='1.5'/><rect x='13' y='4' width='7' height='7' rx='3.5'/>"
                "<rect x='4' y='13' width='7' height='7' rx='3.5'/><rect x='13' y='13' width='7' height='7' rx='1.5'/>",
                c);
}
QIcon food(const QColor &c) {
    return line("<path d='M4 10h13v3a6 6 0 0 1-6 6h-1a6 6 0 0 1-6-6z'/><path d='M17 11h1.5a2.5 2.5 0 0 1 0 5H16'/>"
                "<path d='M8 3c-1 1.5 1 2.5 0 4M12 3c-1 1.5 1 2.5 0 4'/>",
                c);
}
QIcon brokenImage(const QColor &c) {
    return line("<path d='M3 13V6a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v5l-3-2-3 3-3-3-3 3z'/>"
                "<path d='M3 17v1a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-3l-3-2-3 3-3-3-3 3-2-1'/>",
                c);
}
QIcon cart(const QColor &c) {
    return line("<path d='M3 4h2.5l2.2 10.5h10.6L20.5 7H7'/><circle cx='9' cy='19' r='1.5'/>"
                "<circle cx='17' cy='19' r='1.5'/>",
                c);
}
QIcon save(const QColor &c) {
    return line("<path d='M5 4h11l3 3v13H5z'/><path d='M8 4v5h7V4'/><rect x='8' y='13' width='8' height='5'/>", c);
}
// arrowForward and arrowBack draw the same shape mirrored; the checkout buttons use arrowForward
// with a right-to-left layout to put it after the label.
QIcon arrowForward(const QColor &c) { return line("<path d='M4 12h15'/><path d='M13 6l6 6-6 6'/>", c); }
QIcon arrowBack(const QColor &c) { return line("<path d='M20 12H5'/><path d='M11 6l-6 6 6 6'/>", c); }

} // namespace tillora::cafeteria_icons

/*
 * Builds the settings screens' line icons from inline SVG element markup. Each public function
 * passes its own markup and the caller's colour to fromSvg, which hands both to icons::lineIcon
 * with a line weight of 1.8. The colour defaults to the theme ink, as declared with the functions.
 */
#include "screens/settings/settings_icons.h"

#include "components/common/icons.h"

namespace tillora::settings_icons {

namespace {

// Every icon is built through here, so the 1.8 line weight is the same for all of them and
// changing it changes every settings icon at once. The markup is plain ASCII, so reading it as
// Latin-1 is enough.
QIcon fromSvg(const char *body, const QColor &color) {
    return icons::lineIcon(QString::fromLatin1(body), color, 1.8);
}

} // namespace

QIcon printer(const QColor &color) {
    return fromSvg("<path d='M7 8V3.5h10V8'/><rect x='3' y='8' width='18' height='8.5' rx='2'/>"
                   "<path d='M7 13.5h10v7H7z'/><path d='M17.5 11h.01'/>",
                   color);
}

QIcon lockReset(const QColor &color) {
    return fromSvg("<path d='M4.5 12a7.5 7.5 0 1 0 2.2-5.3'/><path d='M4 3.5v4h4'/>"
                   "<rect x='9.5' y='11' width='5' height='4.2' rx='0.8'/><path d='M10.6 11V9.8a1.4 1.4 0 0 1 2.8 0V11'/>",
                   color);
}

QIcon inventory(const QColor &color) {
    return fromSvg("<path d='M3 4h18v4H3z'/><path d='M4.5 8v12h15V8'/><path d='M9.5 12h5'/>", color);
}

QIcon receipt(const QColor &color) {
    return fromSvg("<path d='M5 3h14v18l-2.3-1.5L14.3 21 12 19.5 9.7 21l-2.4-1.5L5 21z'/>"
                   "<path d='M8.5 8h7M8.5 11.5h7M8.5 15h4'/>",
                   color);
}

QIcon people(const QColor &color) {
    return fromSvg("<circle cx='9' cy='8' r='3.2'/><path d='M2.8 19.5a6.2 6.2 0 0 1 12.4 0'/>"
                   "<path d='M15.5 5.2a3.2 3.2 0 0 1 0 6'/><path d='M17.5 14a6.2 6.2 0 0 1 3.7 5.5'/>",
                   color);
}

QIcon deleteForever(const QColor &color) {
    return fromSvg("<path d='M4 6.5h16'/><path d='M9.5 6.5V4h5v2.5'/><path d='M6 6.5l1 14h10l1-14'/>"
                   "<path d='M10 11l4 4.5M14 11l-4 4.5'/>",
                   color);
}

QIcon warning(const QColor &color) {
    return fromSvg("<path d='M12 3.5L2.5 20h19z'/><path d='M12 10v4.5'/><path d='M12 17.2v.2'/>", color);
}

} // namespace tillora::settings_icons

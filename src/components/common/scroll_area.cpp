/*
 * Builds the frameless scroll area the screens use. The content is resized to the viewport, each
 * scroll bar is turned off only when options ask, and the transparent option applies the clear
 * sheet so the page's ground shows through.
 */
#include "components/common/scroll_area.h"

#include <QScrollArea>

#include "components/common/theme.h"

namespace tillora {

QScrollArea *scrollArea(QWidget *parent, const ScrollAreaOptions &options) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (!options.horizontalBar) scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!options.verticalBar) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (options.transparent) scroll->setStyleSheet(theme::clearScrollSheet());
    return scroll;
}

} // namespace tillora

/*
 * Lays out items left to right and starts a new row when the next item would pass the right edge,
 * with gap_ between items and between rows. place() walks the items once. It sets their geometry
 * only when apply is true, and it returns the height the rows need. The layout owns its items and
 * deletes them on destruction.
 */
#include "screens/customers/wrap_layout.h"

#include <algorithm>

namespace tillora {

WrapLayout::WrapLayout(int gap, QWidget *parent) : QLayout(parent), gap_(gap) { setContentsMargins(0, 0, 0, 0); }

WrapLayout::~WrapLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *WrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Every item can take a row of its own, so the minimum is the largest single minimum plus the
// margins.
QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int WrapLayout::place(const QRect &rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A row wraps only when it already holds an item, so an item wider than the area still
        // gets a row of its own. right()+1 is the exclusive edge: with a width of 400, 200-wide
        // items and a gap of 10, the second item would end at 410, so it wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The height runs from rect's top to the last row's bottom, plus the bottom margin. With no
    // visible items it is just the top and bottom margins.
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace tillora

/*
 * Lays items out in wrapped rows at their size hints, for widgets whose height depends on their
 * width. Both heightForWidth and setGeometry run the same pass, place(), with only setGeometry
 * applying the geometry. Items are owned by the layout and deleted with it.
 */
#include "components/common/flow_layout.h"

#include <algorithm>
#include <vector>

#include <QWidget>

namespace tillora {

FlowLayout::FlowLayout(int gap, Rows rows, QWidget *parent) : QLayout(parent), gap_(gap), rows_(rows) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt removes from the front until it returns null, so every owned item is deleted.
FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// As wide and as high as the largest single item's minimum, since each item may end up on a row of
// its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Returns the height the rows need at rect's width. For example, area width 100, gap 8 and three
// items 40 wide: the first two make a row 88 wide, and the third would reach 136, so it starts a
// second row. When centred, the first row starts (100 - 88) / 2 = 6 in.
int FlowLayout::place(const QRect &rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    std::vector<QLayoutItem *> row;
    int rowWidth = 0;
    int rowHeight = 0;
    auto flush = [&] {
        if (row.empty()) return;
        // A row wider than the area is clamped to the left edge rather than given a negative
        // offset.
        int x = area.x() + (rows_ == Rows::centred ? std::max(0, (area.width() - rowWidth) / 2) : 0);
        for (QLayoutItem *item : row) {
            const QSize hint = item->sizeHint();
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
        }
        y += rowHeight + gap_;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem *item : items_) {
        // Hidden widgets take no space and no gap.
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wider than the whole area still goes onto the empty row it starts, so no row is
        // ever left empty.
        if (!row.empty() && rowWidth + gap_ + hint.width() > area.width()) flush();
        rowWidth = row.empty() ? hint.width() : rowWidth + gap_ + hint.width();
        rowHeight = std::max(rowHeight, hint.height());
        row.push_back(item);
    }
    flush();
    // y has a gap added after each row; the last one is taken back. No items give a height of 0.
    const int used = y == area.y() ? 0 : y - gap_ - area.y();
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace tillora

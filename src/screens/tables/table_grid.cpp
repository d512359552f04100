/*
 * Lays TableCards out row by row in kColumns square cells kGap apart, with the cell size taken
 * from the current width. setCards swaps in the new list and deletes the dropped cards; place
 * positions them after every change and resize and sets the minimum height to heightForWidth, so a
 * surrounding scroll area gets the full height.
 */
#include "screens/tables/table_grid.h"

#include <algorithm>

#include "screens/tables/table_card.h"

namespace tillora {

TableGrid::TableGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tableGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Cards found in both lists are kept; dropped ones are hidden at once, since deleteLater removes
// them only later.
void TableGrid::setCards(std::vector<TableCard *> cards) {
    for (TableCard *old : cards_)
        if (std::find(cards.begin(), cards.end(), old) == cards.end()) {
            old->hide();
            old->deleteLater();
        }
    cards_ = std::move(cards);
    for (TableCard *card : cards_) {
        card->setParent(this);
        card->show();
    }
    place();
    updateGeometry();
}

// E.g. width 1060 gives (1060 − 100) / 6 = 160; width 400 gives 50, raised to 80, so the cards
// then reach past the widget's width.
int TableGrid::cellFor(int width) { return std::max(80, (width - (kColumns - 1) * kGap) / kColumns); }

int TableGrid::cellSize() const { return cellFor(width()); }

int TableGrid::heightForWidth(int width) const {
    // Ceiling division: 7 cards make 2 rows, 0 cards make no height at all.
    const int rows = (int(cards_.size()) + kColumns - 1) / kColumns;
    if (rows == 0) return 0;
    const int cell = cellFor(width);
    return rows * cell + (rows - 1) * kGap;
}

// Prefers cells of 160: 6 × 160 + 5 × 20 = 1060 wide.
QSize TableGrid::sizeHint() const { return {kColumns * 160 + (kColumns - 1) * kGap, heightForWidth(width())}; }

void TableGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void TableGrid::place() {
    const int cell = cellSize();
    for (int i = 0; i < int(cards_.size()); ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        cards_[i]->setGeometry(column * (cell + kGap), row * (cell + kGap), cell, cell);
    }
    setMinimumHeight(heightForWidth(width()));
}

} // namespace tillora

#pragma once

#include <QAbstractButton>

#include "models/restaurant_table.h"

namespace tillora {

// One table on the floor plan, painted: a row of chairs above, the table box in its status colours
// with the name and the open-order chip (or a restaurant icon), and the other chairs below, turned
// half a turn. In edit mode the border is orange and an edit badge sits in the corner.
class TableCard : public QAbstractButton {
    Q_OBJECT
public:
    // A typo such as 100000 seats must not freeze the floor plan: rows are drawn with at most this
    // many chairs, whatever the stored capacity.
    static constexpr int kMaxChairsPerRow = 10;

    TableCard(const RestaurantTable &table, bool editMode, QWidget *parent = nullptr);

    const RestaurantTable &table() const { return table_; }
    bool isEditMode() const { return editMode_; }
    // Repaints only when something shown changes.
    void setTable(const RestaurantTable &table);
    void setEditMode(bool editMode);

    // What the card shows.
    int topChairs() const;
    int bottomChairs() const;
    // "2 orders", or empty when the table lists no open order (the restaurant icon shows instead).
    QString orderChipText() const;
    // "N seats" when the chair rows hold fewer chairs than the table has seats, else empty.
    QString seatCountText() const;

    QSize sizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintChairRow(QPainter &painter, const QRectF &row, int chairs, bool top) const;

    RestaurantTable table_;
    bool editMode_;
};

} // namespace tillora

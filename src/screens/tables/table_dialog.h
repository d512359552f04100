#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "models/restaurant_table.h"
#include "models/table_order.h"

class QLabel;
class QPushButton;

namespace tillora {

class OverlayDialog;

// One open order of the table dialog: its short id and status, a chip per line, and the close and
// open buttons. An id whose record is gone shows "NULL" and no lines; its close button still takes
// the id off the table, so the table is not stuck with it.
class OrderTile : public QWidget {
    Q_OBJECT
public:
    OrderTile(const QString &orderId, const std::optional<TableOrder> &order, QWidget *parent = nullptr);

    const QString &orderId() const { return orderId_; }
    const std::optional<TableOrder> &order() const { return order_; }
    QString idText() const;
    QString statusText() const;
    QStringList lineTexts() const;
    QPushButton *closeButton() const { return close_; }
    QPushButton *openButton() const { return open_; }

private:
    QString orderId_;
    std::optional<TableOrder> order_;
    QLabel *id_;
    QLabel *status_;
    QStringList lines_;
    QPushButton *close_;
    QPushButton *open_;
};

// What the table dialog asks its screen to do.
struct TableDialogActions {
    std::function<void(const RestaurantTable &)> newOrder;
    // Absent on a screen that opens no orders: the tiles then show no open arrow.
    std::function<void(const TableOrder &)> openOrder;
};

// The dialog of a tapped table, showing the table as it was when tapped: its name, its open orders
// and "New Order", "Mark Available" or "Reserve Table".
class TableDialog : public QWidget {
    Q_OBJECT
public:
    TableDialog(const RestaurantTable &table, TableDialogActions actions, QWidget *parent = nullptr);

    const RestaurantTable &table() const { return table_; }
    QList<OrderTile *> tiles() const;
    QPushButton *newOrderButton() const { return newOrder_; }
    QPushButton *markAvailableButton() const { return markAvailable_; } // null when not offered
    QPushButton *reserveButton() const { return reserve_; }             // null when not offered

private:
    void closeDialog();
    void confirmClose(const OrderTile *tile);
    void setStatus(TableStatus status);

    RestaurantTable table_;
    TableDialogActions actions_;
    std::vector<QPointer<OrderTile>> tiles_;
    QPushButton *newOrder_ = nullptr;
    QPushButton *markAvailable_ = nullptr;
    QPushButton *reserve_ = nullptr;
};

OverlayDialog *showTableDialog(const RestaurantTable &table, TableDialogActions actions);

} // namespace tillora

#pragma once

#include <memory>
#include <vector>

#include <QFuture>
#include <QWidget>

#include "models/bill_model.h"
#include "models/table_order.h"
#include "utils/read_result.h"

class QLabel;
class QScrollArea;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class OverlayDialog;

// The open orders the counter saved without payment: take-away and delivery orders and, in the
// counter's own dialog, sales put on hold without a table (no other screen reaches those; the
// Delivery screen lists only what it can complete). The list follows the table-orders box. Each
// card can load its order into the counter; delivery orders get a driver, and take-away and
// delivery orders are completed here into a paid cash bill.
class ActiveOrdersTab : public QWidget {
    Q_OBJECT
public:
    enum class HeldSales { hidden, listed };
    explicit ActiveOrdersTab(HeldSales held = HeldSales::hidden, QWidget *parent = nullptr);
    ~ActiveOrdersTab() override;

    // The orders listed, newest first, or why they cannot be read.
    static ReadResult<std::vector<TableOrder>> activeOrders(HeldSales held);
    // Whether an order belongs in the list.
    static bool isListed(const TableOrder &order, HeldSales held);
    // Draws the next number, stores the bill and the order as completed (controllers/order_lifecycle.h).
    static QFuture<void> completeOrder(const TableOrder &order);

    // The orders of the cards shown, in card order.
    const std::vector<TableOrder> &shownOrders() const { return orders_; }
    QWidget *card(size_t index) const { return cards_.at(index); }
    // The message shown instead of cards ("No active orders"), or null while cards are shown.
    QLabel *emptyLabel() const { return empty_; }

    // A card's actions.
    OverlayDialog *showOrderDetails(const TableOrder &order);
    OverlayDialog *assignDriver(const TableOrder &order);
    OverlayDialog *markAsDelivered(const TableOrder &order);
    // Closes the dialog this tab sits in, if any, and hands the order to the counter.
    void loadIntoCounter(const TableOrder &order);

    // Re-reads the box and rebuilds the cards now.
    void reload();

private:
    QWidget *buildOrderCard(const TableOrder &order);
    void scheduleReload();

    HeldSales held_;
    std::unique_ptr<kevra::BoxListenable> changes_;
    bool reloadPending_ = false;
    std::vector<TableOrder> orders_;
    std::vector<QWidget *> cards_;
    QScrollArea *scroll_ = nullptr;
    QWidget *holder_ = nullptr;
    QWidget *cardsBox_ = nullptr;
    QWidget *emptyBox_ = nullptr;
    QLabel *empty_ = nullptr;
};

} // namespace tillora

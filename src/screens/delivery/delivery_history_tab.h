#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>

#include "models/table_order.h"
#include "utils/read_result.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class LoadStateView;

// The figures of one day's delivery orders.
struct DeliveryDayFigures {
    int orders = 0;
    double total = 0.0;   // sum of the orders' totalAmount, in list order
    double settled = 0.0; // of the settled orders
    double pending() const { return total - settled; }

    static DeliveryDayFigures of(const std::vector<TableOrder> &orders);
};

// The delivery orders (of any status) started on the selected day, with their settlement. The view
// follows the table-orders box; the day starts as today when the tab is built.
class DeliveryHistoryTab : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryHistoryTab(QWidget *parent = nullptr);
    ~DeliveryHistoryTab() override;

    // The delivery orders of the day, newest first, or why they cannot be read.
    static ReadResult<std::vector<TableOrder>> ordersOfDay(const QDate &day);

    void setSelectedDay(const QDateTime &day);
    // "Change Date": opens the picker (1 January 2023 to now).
    void changeDate();
    // Stores the order again with isSettled switched.
    void toggleSettled(const TableOrder &order);

    const std::vector<TableOrder> &shownOrders() const { return orders_; }
    QWidget *card(size_t index) const { return cards_.at(index); }
    QLabel *dateLabel() const { return dateLabel_; }
    QPushButton *changeDateButton() const { return changeDate_; }
    LoadStateView *stateView() const { return state_; }
    // The value text of a statistic by its label ("Total Orders", "Total Amount", "Settled", "Pending").
    QString statValue(const QString &label) const;

    void reload();

private:
    QWidget *buildHistoryCard(const TableOrder &order, QWidget *parent);
    QWidget *buildStat(const QString &label, const QString &value, const QColor &color, QWidget *parent);
    void scheduleReload();

    std::unique_ptr<kevra::BoxListenable> changes_;
    bool reloadPending_ = false;
    QDateTime selected_;
    std::vector<TableOrder> orders_;
    std::vector<QWidget *> cards_;
    QLabel *dateLabel_ = nullptr;
    QPushButton *changeDate_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    LoadStateView *state_ = nullptr;
};

} // namespace tillora

#pragma once

#include <QWidget>

class QStackedWidget;
class QPushButton;

namespace tillora {

// "Delivery Management": the open take-away and delivery orders, the delivery staff and the day's
// delivery history, one tab each. Each tab is built when it is first shown.
class DeliveryIndex : public QWidget {
    Q_OBJECT
public:
    enum class Tab { activeOrders = 0, deliveryPersons = 1, history = 2 };

    explicit DeliveryIndex(QWidget *parent = nullptr);

    void selectTab(Tab tab);
    QWidget *tabPage(Tab tab);
    QPushButton *tabButton(Tab tab) const;

private:
    QStackedWidget *stack_;
    QList<QPushButton *> buttons_;
};

} // namespace tillora

/*
 * Declares the default layout's summary card and its saved-orders action bar.
 * BillingSummarySection takes its button handlers once, as an Actions value, and is redrawn only
 * through display(); the accessors hand out child widgets that the section creates with itself as
 * parent.
 */
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "calculations/sale_figures.h"
#include "models/bill_item_model.h"
#include "models/customer_model.h"
#include "models/table_order.h"

class QLabel;
class QPushButton;

namespace tillora {

class Currency;


// "Saved Orders" (the active orders dialog) while the delivery add-on is active; else empty.
class DefaultBillActionBar : public QWidget {
    Q_OBJECT
public:
    explicit DefaultBillActionBar(QWidget *parent = nullptr);
    // nullptr while the delivery add-on check fails, since the button is then never created.
    QPushButton *savedOrdersButton() const { return savedOrders_; }

private:
    QPushButton *savedOrders_ = nullptr;
};

// The totals, the bill discount, the order type, the customer and the "Save Order" and
// "Checkout" buttons below the cart.
class BillingSummarySection : public QWidget {
    Q_OBJECT
public:
    // Any member may be left empty: the section checks each before calling it, so an empty one
    // makes its control do nothing.
    struct Actions {
        std::function<void(OrderType)> setOrderType;
        std::function<void()> editDiscount;
        std::function<void()> pickCustomer;
        std::function<void()> saveOrder;
        std::function<void()> checkout;
    };

    BillingSummarySection(Actions actions, QWidget *parent = nullptr);

    void display(const SummaryFigures &figures, OrderType type, const std::optional<CustomerModel> &customer,
              bool cartEmpty, bool saving);

    Currency *subtotalAmount() const { return subtotal_; }
    Currency *taxAmount() const { return tax_; }
    Currency *totalAmount() const { return total_; }
    QLabel *taxLabel() const { return taxLabel_; }
    QLabel *discountText() const { return discount_; }
    QPushButton *discountButton() const { return discountButton_; }
    // nullptr for a type that has no chip.
    QPushButton *orderTypeChip(OrderType type) const;
    QPushButton *customerButton() const { return customer_; }
    QPushButton *saveOrderButton() const { return save_; }
    QPushButton *checkoutButton() const { return checkout_; }
    DefaultBillActionBar *actionBar() const { return actionBar_; }

private:
    Actions actions_;
    Currency *subtotal_;
    Currency *tax_;
    Currency *total_;
    QLabel *taxLabel_;
    QLabel *discount_;
    QPushButton *discountButton_;
    // Each chip with the type it selects, in the order they were created.
    std::vector<std::pair<OrderType, QPushButton *>> chips_;
    QPushButton *customer_;
    QPushButton *save_;
    QPushButton *checkout_;
    DefaultBillActionBar *actionBar_;
};

} // namespace tillora

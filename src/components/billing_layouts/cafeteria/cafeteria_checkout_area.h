#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "models/app_user.h"
#include "models/bill_item_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"
#include "controllers/counter_sale.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tillora {

class ActivitySpinner;

// "Dinein", "Takeaway", "Delivery".
QString orderTypeLabel(OrderType type);

struct CheckoutAreaActions {
    std::function<void()> onCheckout;
    std::function<void()> onClear;
    std::function<void(OrderType)> onOrderType;
};

// The bottom of the cafeteria's right-hand panel: totals, order type and the order buttons; it
// stores the cart as an active order against a table or for delivery.
class CafeteriaCheckoutArea : public QWidget {
    Q_OBJECT
public:
    explicit CafeteriaCheckoutArea(CheckoutAreaActions actions, QWidget *parent = nullptr);

    // The sale it shows and saves (the cafeteria applies no bill discount).
    void setState(const CounterSale &state);
    const CounterSale &state() const { return state_; }

    // "Save Order": the driver dialog for delivery, else the table's save.
    void saveOrder();
    // Stores the order; optionally prints it; reports; clears the cart once the order is stored.
    // Completes when everything is done (never fails: failures are shown).
    QFuture<void> processSave(const std::optional<AppUser> &driver, bool print = false);
    bool isSaving() const { return saving_; }

    QLabel *subtotalLabel() const { return subtotalText_; }
    QLabel *taxLabel() const { return taxText_; }
    QLabel *payableLabel() const { return payableText_; }
    QPushButton *chip(OrderType type) const;
    QPushButton *saveButton() const { return save_; }
    QPushButton *checkoutButton() const { return checkout_; }
    QPushButton *createOrderButton() const { return create_; }

private:
    void refresh();
    void refreshButtons();
    OrderType orderType() const { return state_.selectedOrderType.value_or(OrderType::dineIn); }

    CheckoutAreaActions actions_;
    CounterSale state_;
    bool saving_ = false;
    QHBoxLayout *subtotalRow_;
    QHBoxLayout *taxRow_;
    QHBoxLayout *payableRow_;
    QWidget *subtotalAmount_ = nullptr;
    QWidget *taxAmount_ = nullptr;
    QWidget *payableAmount_ = nullptr;
    QLabel *subtotalText_;
    QLabel *taxText_;
    QLabel *payableText_;
    std::vector<std::pair<OrderType, QPushButton *>> chips_;
    QPushButton *save_;
    ActivitySpinner *saveSpinner_;
    QPushButton *checkout_;
    QPushButton *create_;
};

} // namespace tillora

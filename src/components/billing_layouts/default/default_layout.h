#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "components/billing_layouts/common/billing_layout.h"
#include "components/billing_layouts/default/billing_summary.h"
#include "controllers/counter_sale.h"
#include "models/app_user.h"
#include "models/customer_model.h"
#include "models/table_order.h"

namespace tillora {

class BillItems;
class BillingProducts;

// The counter of shops that are not eateries: the product panel on the left, the cart table on the
// right and the summary below it. The order type, customer and discount are its own; a completed
// checkout or a saved order resets customer and discount.
class DefaultLayout : public BillingLayout {
    Q_OBJECT
public:
    DefaultLayout(CartActions actions, QWidget *parent = nullptr);

    void setCart(const CartState &state) override;

    const CounterSale &sale() const { return sale_; }
    const std::vector<BillItemModel> &items() const { return sale_.items; }
    OrderType orderType() const { return sale_.selectedOrderType.value_or(OrderType::dineIn); }
    const std::optional<CustomerModel> &customer() const { return sale_.selectedCustomer; }
    double discount() const { return sale_.discountAmount; }
    SummaryFigures figures() const { return sale_.summary(); }

    void setOrderType(OrderType type);
    void setCustomer(const std::optional<CustomerModel> &customer);
    void setDiscount(double discount);

    // "Checkout": the checkout dialog for the cart with this layout's customer, order type and
    // discount (and the loaded order, so paying it closes that order).
    void openCheckout();
    // "Save Order": a pickup order at once; a delivery order after the driver dialog.
    void saveOrder();
    // Stores the cart as an active pickup or delivery order; with print the receipt follows on its
    // own. The cart is cleared once the order is stored.
    QFuture<void> processSave(const std::optional<AppUser> &driver, bool print = false);

    BillingProducts *products() const { return products_; }
    BillItems *billItems() const { return billItems_; }
    BillingSummarySection *summary() const { return summary_; }

private:
    void refresh();
    // The counter's clear, then this layout's customer and discount.
    void finishSale();
    void editDiscount();
    void pickCustomer();

    // The cart and loaded order as the counter hands them over, with this layout's choices; the
    // default layout keeps no table.
    CounterSale sale_{.selectedOrderType = OrderType::dineIn};
    bool saving_ = false;
    BillingProducts *products_;
    BillItems *billItems_;
    BillingSummarySection *summary_;
};

} // namespace tillora

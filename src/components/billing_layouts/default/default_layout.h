#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "components/billing_layouts/common/billing_layout.h"
#include "components/billing_layouts/default/billing_summary.h"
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

    const std::vector<BillItemModel> &items() const { return items_; }
    OrderType orderType() const { return orderType_; }
    const std::optional<CustomerModel> &customer() const { return customer_; }
    double discount() const { return discount_; }
    SummaryFigures figures() const { return summaryFigures(items_, discount_); }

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

    std::vector<BillItemModel> items_;
    std::optional<QString> orderId_;
    OrderType orderType_ = OrderType::dineIn;
    std::optional<CustomerModel> customer_;
    double discount_ = 0.0;
    bool saving_ = false;
    BillingProducts *products_;
    BillItems *billItems_;
    BillingSummarySection *summary_;
};

} // namespace tillora

#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "components/billing_layouts/common/billing_layout.h"
#include "controllers/counter_sale.h"
#include "models/kot_option.h"
#include "models/customer_model.h"
#include "models/table_order.h"

class QHBoxLayout;

namespace tillora {

class CafeteriaActionBar;
class CafeteriaBillingArea;
class CafeteriaCheckoutArea;
class CafeteriaProductArea;
struct KotNotesResult;

// The counter of cafés and restaurants: category tiles and the product grid on the left with the
// action bar under them, the order lines and the totals on a white panel on the right. The cart
// belongs to the counter; the layout keeps the order notes, the order type and the customer.
class CafeteriaLayout : public BillingLayout {
    Q_OBJECT
public:
    explicit CafeteriaLayout(CartActions actions, QWidget *parent = nullptr);

    void setCart(const CartState &state) override;
    // The cart with this layout's notes, order type and customer.
    const CounterSale &sale() const { return sale_; }

    const QString &notes() const { return sale_.notes; }
    OrderType orderType() const { return sale_.selectedOrderType.value_or(OrderType::dineIn); }
    const std::optional<CustomerModel> &customer() const { return sale_.selectedCustomer; }
    void setOrderType(OrderType type);
    void setCustomer(const std::optional<CustomerModel> &customer);

    // The checkout action: "No items in order" for an empty cart, else the payment dialog.
    void startCheckout();
    // The KOT-notes action and what it does with the dialog's result.
    void openKotNotes();
    void applyKotNotes(const KotNotesResult &result);
    // The customer action: the customer picker with the chosen customer ticked.
    void chooseCustomer();

    // Shares of the left part and the right panel: 5 : 2 on a window wider than 1420, else 10 : 6.
    std::pair<int, int> split() const;

    CafeteriaProductArea *productArea() const { return products_; }
    CafeteriaActionBar *actionBar() const { return actionBar_; }
    CafeteriaBillingArea *billingArea() const { return billing_; }
    CafeteriaCheckoutArea *checkoutArea() const { return checkout_; }
    QWidget *leftPart() const { return left_; }
    QWidget *rightPanel() const { return right_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The chosen options on the last line, or the refusal of one that cannot go on a line.
    void addKotOptions(const std::vector<KotOption> &chosen);
    void pushState();
    void updateSplit();

    CounterSale sale_{.selectedOrderType = OrderType::dineIn};
    QHBoxLayout *row_;
    QWidget *left_;
    QWidget *right_;
    CafeteriaProductArea *products_;
    CafeteriaActionBar *actionBar_;
    CafeteriaBillingArea *billing_;
    CafeteriaCheckoutArea *checkout_;
};

} // namespace tillora

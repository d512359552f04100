// Placeholder bodies so callers link while the counter's dialogs are being written.
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/dataselect/pickers.h"

namespace tillora {
CheckoutWidget *checkout(std::function<void()>, const std::vector<BillItemModel> &, const CheckoutOptions &) { return nullptr; }
void showDiscountDialog(std::function<void(double)>, double, double) {}
void showUpdateQuantityDialog(std::function<void(double)>, const QString &, double) {}
DeliveryCheckoutDialog *showDeliveryCheckout(DriverAction, DriverAction) { return nullptr; }
void closeDeliveryCheckout(DeliveryCheckoutDialog *) {}
void showDeliveryOrders() {}
SelectCustomer *selectCustomer(std::function<void(const CustomerModel &)>, const std::optional<QString> &) { return nullptr; }
SelectProduct *searchProduct(std::function<void(const Product &)>) { return nullptr; }
TableSelect *selectTable(std::function<void(const std::optional<RestaurantTable> &)>) { return nullptr; }
void closePicker(QWidget *) {}
}

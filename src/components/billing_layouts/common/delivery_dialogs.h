#pragma once

#include <functional>
#include <optional>

#include "models/app_user.h"

namespace tillora {

class DeliveryCheckoutDialog;

using DriverAction = std::function<void(const std::optional<AppUser> &driver)>;

// "Select Delivery Person": asks which driver takes a delivery order. It does not close itself on a
// choice: both actions get the driver and the caller closes the dialog (closeDeliveryCheckout) and saves.
DeliveryCheckoutDialog *showDeliveryCheckout(DriverAction onSave, DriverAction onPrintAndSave);
void closeDeliveryCheckout(DeliveryCheckoutDialog *dialog);

// The "Active Orders" dialog over the counter (the live list of held, take-away and delivery orders).
void showDeliveryOrders();

} // namespace tillora

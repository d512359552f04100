#pragma once

#include <functional>
#include <optional>

#include <QString>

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

// What the "Active Orders" dialog holds, as its header and the buttons that open it say.
QString activeOrdersSummary();
// Where the counter of this shop shows its held orders (those of a deleted table among them):
// "Delivery Orders" on a cafe's counter, "Saved Orders" on any other, named in quotes; the
// button shows only with the delivery add-on, which the text then says. A shop kind or an add-on
// switch that cannot be read is said in the text ("Could not read the shop kind: <reason>").
QString heldOrdersPlace();

} // namespace tillora

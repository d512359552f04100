#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "controllers/counter_sale.h"
#include "models/bill_item_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"

namespace tillora {

class CheckoutWidget;

// Opens the "Checkout" dialog over the counter for the sale as it is now and returns at once; the
// dialog (owned by the main window) is returned for tests.
CheckoutWidget *checkout(std::function<void()> onClear, const CounterSale &sale);

// Whether the checkout dialog is on screen (opened and not yet closed).
bool isCheckoutOpen();

// The bill discount dialog; apply gets the new discount.
void showDiscountDialog(std::function<void(double)> apply, double currentDiscount, double baseAmount);
// The quantity dialog of a cart line; update gets the new quantity.
void showUpdateQuantityDialog(std::function<void(double)> update, const QString &unit, double currentQuantity);

} // namespace tillora

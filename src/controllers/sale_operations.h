#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/bill_item_model.h"
#include "models/bill_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"
#include "controllers/order_lifecycle.h"
#include "receipts/print_style.h"

// The business actions of the counter and the order screens, below the widgets: an order built from
// a cart and the receipt of a stored sale; storing orders and sales is the order lifecycle's
// (controllers/order_lifecycle.h). A screen decides only what to show; failures come back through the
// returned future (or as values), never as a message from here.
namespace tillora {

// An order as a counter hands it over from its cart.
struct CartOrder {
    std::optional<QString> id{};           // a loaded order is saved over itself; a new id otherwise
    QString tableId{};                     // a table's id, or "delivery" / "pickup" for orders without one
    std::vector<BillItemModel> items{};
    std::optional<CustomerModel> customer{};
    // The loaded order's customer, kept when no other customer was chosen (saving over an order must
    // not erase its customer).
    QString keptCustomerName{};
    QString keptCustomerPhone{};
    OrderType orderType = OrderType::dineIn;
    TableOrderStatus status = TableOrderStatus::active;
    std::optional<QString> deliveryPersonId{};
    double totalAmount = 0.0;
    double discountAmount = 0.0;
    QString notes{};
};

// The record of a cart order; its id and start time come from the one millisecond-id source.
TableOrder orderFromCart(const CartOrder &cart);

// A loaded order saved again keeps its customer when no other was chosen: the stored order's name and
// phone become the cart's kept fields. Nothing changes for a new order or a chosen customer. Throws
// when the stored order cannot be read (saving then would erase its customer).
void keepLoadedCustomer(CartOrder &cart);

// What the customer receipt of a sale or saved order shows.
struct ReceiptRequest {
    std::optional<QString> cashierName{};   // "N/A" when none
    std::optional<QString> customerName{};
    std::optional<QString> deliveryBy{};
    std::vector<BillItemModel> items{};
    OrderType orderType = OrderType::dineIn;
    double subtotal = 0.0;
    double total = 0.0;
    double tax = 0.0;
    double discount = 0.0;
    QString billNo{};                        // or the order id for a saved order
    bool duplicate = false;
    std::optional<QString> paymentMethod{};  // stored name
    std::optional<bool> openDrawer{};        // the stored "open drawer after print" when none
};

// The receipt bytes for the request; a read that fails gives a failed future.
QFuture<Bytes> receiptBytes(const ReceiptRequest &request);

// The receipt of a stored bill as stored: its lines, figures, cashier, delivery person, customer and
// payment method. A duplicate never opens the drawer.
ReceiptRequest receiptOfBill(const BillModel &bill, bool duplicate);

// The signed-in staff member's user name, or none.
std::optional<QString> currentCashierName();

} // namespace tillora

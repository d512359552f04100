#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "calculations/sale_figures.h"
#include "controllers/order_lifecycle.h"
#include "controllers/sale_operations.h"
#include "models/app_user.h"
#include "models/bill_enums.h"
#include "models/bill_item_model.h"
#include "models/bill_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"

// One sale at the counter, below the widgets: the cart and what the cashier chose around it, and
// everything made from it - the bill with its payment rule and cashier, the order it is held or saved
// as, and the receipt it prints. Both counter layouts, the checkout and the tables page make these
// only here; they show the sale and pass on what the cashier did.
namespace tillora {

// What the counter holds for a sale: the cart, the order loaded into it and the chosen table.
struct CartState {
    std::vector<BillItemModel> items{};
    std::optional<QString> orderId{};
    std::optional<RestaurantTable> selectedTable{};
};

struct CounterSale {
    std::vector<BillItemModel> items{};
    double discountAmount = 0.0;        // as asked for; the figures cap it at the bill
    QString notes{};
    std::optional<QString> orderId{};   // the order loaded into the counter
    std::optional<CustomerModel> selectedCustomer{};
    std::optional<OrderType> selectedOrderType{}; // none: sold in the shop
    std::optional<RestaurantTable> selectedTable{};

    void setCart(const CartState &cart);
    // The summary beside the cart and the order saved from it.
    SummaryFigures summary() const { return summaryFigures(items, discountAmount); }
    // What the checkout bills.
    SaleFigures checkoutFigures() const { return saleFigures(items, discountAmount); }
};

enum class PaymentStatus { paid, unpaid, partial };

// What the cashier entered at the checkout, as typed.
struct Payment {
    PaymentMethod method = PaymentMethod::cash;
    PaymentStatus status = PaymentStatus::paid;
    QString received{};
    QString paidAmount{}; // read only for a partial payment
};

// The change to hand back for the typed amount received: 0 unless it is more than the total.
double changeDue(const CounterSale &sale, const QString &received);

// Why the sale cannot be billed: a line or a figure out of range (cartRangeRefusal, or a total
// beyond the money range); none when it can. The checkout then offers only "Cancel".
std::optional<QString> saleRangeRefusal(const CounterSale &sale);
// Why the payment cannot be stored (figures out of range, an amount that is refused or negative, a
// partial payment that is nothing or the whole bill); none when it can.
std::optional<QString> paymentRefusal(const CounterSale &sale, const Payment &payment);

// The bill of the sale paid so: paid gives the total, partial the typed paid amount, unpaid 0; the
// tender is the amount received; the cashier is the signed-in staff member. Its number is drawn when
// it is stored.
BillModel saleBill(const CounterSale &sale, const Payment &payment);
// The bill and what it does to the loaded order or the chosen table.
SaleRequest saleRequest(const CounterSale &sale, const Payment &payment);
// The receipt of the stored bill of this sale: the checkout's figures, the bill's number and method.
ReceiptRequest saleReceipt(const CounterSale &sale, const BillModel &stored);

// The checkout's "Hold": the cart as an active dine-in order at the chosen table (or none), over the
// loaded order when there is one.
CartOrder heldOrder(const CounterSale &sale);
// "Save Order": an active order of the chosen type, for the driver when one was chosen. A delivery
// goes under "delivery", an order at a table under that table, any other under "pickup".
CartOrder savedOrder(const CounterSale &sale, const std::optional<AppUser> &driver);
// The table the saved order is listed on: the chosen one, unless it is a delivery.
std::optional<QString> savedOrderTable(const CounterSale &sale);
// The receipt of a saved order: its id as the bill number, the driver after "Delivery By".
ReceiptRequest savedOrderReceipt(const CounterSale &sale, const QString &orderId, const std::optional<AppUser> &driver);
// A table's "New Order": an empty dine-in order at the table, with no customer yet.
TableOrder newTableOrder(const RestaurantTable &table);

// The stored record of a held or saved order: a loaded order keeps its customer when no other was
// chosen. Throws when the loaded order cannot be read.
TableOrder orderRecord(CartOrder cart);

} // namespace tillora

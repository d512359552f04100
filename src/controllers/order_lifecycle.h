#pragma once

#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QString>

#include "models/bill_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"

// The life of an order, below the widgets. An order is active until it is completed (its bill is
// stored) or closed, and only these operations change that. Each one reads the order again when it
// runs and refuses one that is no longer active, storing nothing; each writes the order, its table and
// its bill as one operation of the OperationLog, so a crash leaves all of it or none of it after the
// restart. An order that ends leaves its table (available again when it held no other order).
namespace tillora {

// The order was completed or closed since it was shown. Its lines were billed already, so a counter
// that held them empties its cart.
class OrderNoLongerActive : public std::runtime_error {
public:
    OrderNoLongerActive() : std::runtime_error("This order was already completed") {}
};

// Whether the future failed with OrderNoLongerActive.
bool failedAsNoLongerActive(const QFuture<void> &future);

// Stores the order, listed on the table tableId names (and off a table it named before). A stored
// order that is no longer active is refused: a loaded order saved after its completion elsewhere
// would be sold again.
QFuture<void> storeOrder(const TableOrder &order, const std::optional<QString> &tableId = std::nullopt);

// What a stored sale does to the order it came from.
enum class Settlement {
    none,          // a plain sale
    closeOrder,    // a loaded order: completed and taken off its table; refused when no longer active
    tableHistory,  // a sale at a table without an order: kept as that table's completed order
};

struct SaleRequest {
    BillModel bill{};                        // built; its number is drawn when it is stored
    Settlement settlement = Settlement::none;
    std::optional<QString> orderId{};        // closeOrder
    std::optional<RestaurantTable> table{};  // tableHistory
    std::optional<CustomerModel> customer{}; // tableHistory: the customer kept with the table history
    double total = 0.0;                      // tableHistory: the order's total
};

struct StoredSale {
    BillModel bill{}; // as stored, with its number
};

// Draws the next invoice number and stores the bill, the counter and the settling of its order as
// one operation. Fails when nothing was stored (OrderNoLongerActive among the reasons).
QFuture<StoredSale> storeSale(const SaleRequest &request);

// The bill of an order completed on its card (the delivery screens): cash, paid in full.
BillModel billForOrder(const TableOrder &order, const QString &billNo);
// Completes the active order under orderId with its own bill; refused when it is no longer active.
QFuture<StoredSale> completeOrder(const QString &orderId);

// Closes an order at a table without a bill: completed, and off the table. An id the table lists
// without a stored order only leaves the table.
QFuture<void> closeOrder(const QString &tableId, const QString &orderId);

// The order's driver; refused when the order is no longer active.
QFuture<void> assignDriver(const QString &orderId, const QString &driverId);
// Marks a finished delivery's payment settled or not.
QFuture<void> setOrderSettled(const QString &orderId, bool settled);

// The active orders a table holds: those it lists and those that name it. Throws when the table or
// the orders cannot be read.
int openOrdersAt(const QString &tableId);
// Deletes the table; its active orders lose the table and wait among the counter's saved orders.
QFuture<void> deleteTable(const QString &tableId);
// Deletes the section and its tables, keeping their orders as deleteTable does.
QFuture<void> deleteSection(const QString &sectionId);

} // namespace tillora

/*
 * Stores table orders in the table-orders box under their ids and reads them back through
 * TableOrder::fromMap. Closing an order reads it, then saves a copy with status completed. Write
 * errors, thrown ones included, come back as failed futures and are not thrown.
 */
#include "db/table_order_db.h"

#include "db/dbs.h"
#include "kevra/future.h"
#include "models/bill_item_model.h"

namespace tillora {

namespace {

TableOrder readOrder(const Value &stored) { return TableOrder::fromMap(stringKeyedMap(stored, "table order")); }

} // namespace

QFuture<void> TableOrderDB::saveOrder(const TableOrder &order) {
    try {
        return DB::tableOrders().put(order.id, order.toMap());
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
}

std::optional<TableOrder> TableOrderDB::getOrder(const QString &id) {
    return readOrThrow({}, [&id]() -> std::optional<TableOrder> {
        const Value stored = DB::tableOrders().get(id);
        if (stored.isNull()) return std::nullopt;
        return readOrder(stored);
    });
}

QFuture<void> TableOrderDB::closeOrder(const QString &id) {
    try {
        const auto order = getOrder(id);
        // An absent id is not an error: the returned future is already complete.
        if (!order) return kevra::readyFuture();
        // The copy is stored under the same id, so the order keeps every other field and only its
        // status changes.
        return saveOrder(order->copyWith({.status = TableOrderStatus::completed}));
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
}

ReadResult<std::vector<TableOrder>> TableOrderDB::getAllOrders() {
    return readOrError([] {
        std::vector<TableOrder> orders;
        for (const Value &stored : DB::tableOrders().values()) orders.push_back(readOrder(stored));
        return orders;
    });
}

} // namespace tillora

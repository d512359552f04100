#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/table_order.h"
#include "utils/read_result.h"

namespace tillora {

// Orders in the table-orders box "bTableOrders" (DB::tableOrders()), each under its id.
// Orders are never deleted: a finished order stays stored with status completed.
//
// Reads are synchronous. The list returns its read failure: one unreadable order fails the whole
// list; getOrder throws a ReadFailure with its kind. Writes complete when the box write has completed; their failures arrive
// through the future.
class TableOrderDB {
public:
    TableOrderDB() = delete;

    // Stores order.toMap() under order.id, for a new order and an update alike.
    static QFuture<void> saveOrder(const TableOrder &order);
    // None when absent; a stored value that is not a record map fails (RecordError).
    static std::optional<TableOrder> getOrder(const QString &id);
    // Saves the order with status completed; nothing when it is absent.
    static QFuture<void> closeOrder(const QString &id);
    // Every stored order, in key order.
    static ReadResult<std::vector<TableOrder>> getAllOrders();
};

} // namespace tillora

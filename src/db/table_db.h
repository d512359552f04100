#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/restaurant_table.h"
#include "models/section.h"
#include "utils/read_result.h"

namespace tillora {

// Tables and sections in the tables box "bTables" (DB::tables()): each table under its id,
// all sections as one list under the key "sections".
//
// Reads are synchronous. A list returns its read failure: one unreadable table fails the whole list;
// getTable throws a ReadFailure with its kind. Writes complete when the box write has completed; their failures, a
// failed read among them, arrive through the returned future.
class TableDB {
public:
    TableDB() = delete;

    static constexpr const char *kSectionsKey = "sections";

    // Every key except "sections", in key order, each value read as a table.
    static ReadResult<std::vector<RestaurantTable>> getAllTables();
    // None when the key is absent or its value is not a map.
    static std::optional<RestaurantTable> getTable(const QString &id);
    static ReadResult<std::vector<RestaurantTable>> getTablesBySection(const QString &sectionId);
    static QFuture<void> saveTable(const RestaurantTable &table);
    static QFuture<void> deleteTable(const QString &id);
    // Saves the table with the status; nothing when it is absent.
    static QFuture<void> updateTableStatus(const QString &id, TableStatus status);
    // Appends the order id and sets onDine; nothing when the table is absent or already holds the id.
    static QFuture<void> addOrderToTable(const QString &tableId, const QString &orderId);
    // Drops every occurrence of the order id; the table becomes available when no order is left. The
    // table is saved even when it did not hold the id; nothing when it is absent.
    static QFuture<void> removeOrderFromTable(const QString &tableId, const QString &orderId);

    // The list under "sections" (empty when absent), list order kept. A value that is not a list, or
    // an element that is not a map, is a read failure.
    static ReadResult<std::vector<Section>> getAllSections();
    // Replaces the first section with the same id in place, or appends; writes the whole list back.
    static QFuture<void> saveSection(const Section &section);
    // Removes every section with that id and writes the list back; its tables are left as they are.
    static QFuture<void> deleteSection(const QString &id);
};

} // namespace tillora

/*
 * Reads and writes the tables and the sections list in the box from DB::tables(). Reads go to the
 * box synchronously, and the list reads are wrapped by readOrError or readWhere so that a failure
 * becomes the returned result. Every write goes through guarded, so an exception thrown while
 * reading or preparing the value, before the box write is issued, comes back as a failed future
 * instead of escaping. Table updates read the current table with getTable, change fields with
 * copyWith and save it whole; section changes read the whole list, edit it and write it back as
 * one value.
 */
#include "db/table_db.h"

#include "db/dbs.h"
#include "kevra/future.h"
#include "models/bill_item_model.h"

namespace tillora {

namespace {

// Runs a write step; a failure thrown before the write was issued arrives through the future too.
template <typename F>
QFuture<void> guarded(F &&step) {
    // step runs at once inside this call, so its by-reference captures only need to outlive
    // guarded itself; the returned future is the one of the box write that step issues.
    try {
        return step();
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
}

RestaurantTable readTable(const Value &stored) { return RestaurantTable::fromMap(stringKeyedMap(stored, "table")); }

QFuture<void> writeSections(const std::vector<Section> &sections) {
    std::vector<Value> maps;
    maps.reserve(sections.size());
    for (const Section &s : sections) maps.emplace_back(s.toMap());
    // The whole list is stored as a single value under the sections key, replacing what was there.
    return DB::tables().put(TableDB::kSectionsKey, Value::list(std::move(maps)));
}

std::vector<RestaurantTable> allTables() {
    kevra::Box &box = DB::tables();
    std::vector<RestaurantTable> tables;
    for (const kevra::Key &key : box.keys()) {
        // The sections list shares this box, so its key is skipped; every other key, a non-string
        // one included, is read as a table.
        if (key.isString() && key.utf8() == TableDB::kSectionsKey) continue;
        tables.push_back(readTable(box.get(key)));
    }
    return tables;
}

std::vector<Section> allSections() {
    const Value stored = DB::tables().get(TableDB::kSectionsKey);
    std::vector<Section> sections;
    // An absent key means there are no sections yet, not a failure.
    if (stored.isNull()) return sections;
    for (const Value &element : record::asList(stored, TableDB::kSectionsKey))
        sections.push_back(Section::fromMap(stringKeyedMap(element, TableDB::kSectionsKey)));
    return sections;
}

} // namespace

ReadResult<std::vector<RestaurantTable>> TableDB::getAllTables() { return readOrError(allTables); }

std::optional<RestaurantTable> TableDB::getTable(const QString &id) {
    // The sections list shares the box; under its key no table is stored. Any other value that is
    // no table is a damaged one, never "no such table".
    if (id == QLatin1String(kSectionsKey)) return std::nullopt;
    // An absent key gives none; a present value is read as a table, and a failure of that read is
    // thrown rather than returned.
    return readOrThrow({}, [&id]() -> std::optional<RestaurantTable> {
        const Value stored = DB::tables().get(id);
        if (stored.isNull()) return std::nullopt;
        return readTable(stored);
    });
}

ReadResult<std::vector<RestaurantTable>> TableDB::getTablesBySection(const QString &sectionId) {
    return readWhere(allTables, [&](const RestaurantTable &table) { return table.sectionId == sectionId; });
}

QFuture<void> TableDB::saveTable(const RestaurantTable &table) {
    return guarded([&] { return DB::tables().put(table.id, table.toMap()); });
}

QFuture<void> TableDB::deleteTable(const QString &id) {
    return guarded([&] { return DB::tables().deleteKey(id); });
}

QFuture<void> TableDB::updateTableStatus(const QString &id, TableStatus status) {
    return guarded([&] {
        const auto table = getTable(id);
        // An absent table gives an already finished future and no write.
        if (!table) return kevra::readyFuture();
        return saveTable(table->copyWith({.status = status}));
    });
}

QFuture<void> TableDB::addOrderToTable(const QString &tableId, const QString &orderId) {
    return guarded([&] {
        const auto table = getTable(tableId);
        // An id already held is not added again, and the status is then left as it was.
        if (!table || table->activeOrderIds.contains(orderId)) return kevra::readyFuture();
        QStringList ids = table->activeOrderIds;
        ids.append(orderId);
        return saveTable(table->copyWith({.activeOrderIds = ids, .status = TableStatus::onDine}));
    });
}

QFuture<void> TableDB::removeOrderFromTable(const QString &tableId, const QString &orderId) {
    return guarded([&] {
        const auto table = getTable(tableId);
        if (!table) return kevra::readyFuture();
        QStringList ids = table->activeOrderIds;
        ids.removeAll(orderId);
        // For example, removing "o1" from ["o1"] leaves [] and sets available, while removing it
        // from ["o1","o2"] keeps the current status.
        const TableStatus status = ids.isEmpty() ? TableStatus::available : table->status;
        return saveTable(table->copyWith({.activeOrderIds = ids, .status = status}));
    });
}

ReadResult<std::vector<Section>> TableDB::getAllSections() { return readOrError(allSections); }

QFuture<void> TableDB::saveSection(const Section &section) {
    return guarded([&] {
        // A failed read of the list throws here and reaches the caller through guarded's future.
        std::vector<Section> sections = allSections();
        auto it = std::find_if(sections.begin(), sections.end(), [&](const Section &s) { return s.id == section.id; });
        if (it != sections.end())
            *it = section;
        else
            sections.push_back(section);
        return writeSections(sections);
    });
}

QFuture<void> TableDB::deleteSection(const QString &id) {
    return guarded([&] {
        std::vector<Section> sections = allSections();
        // Removing an id that is not listed still writes the list back unchanged.
        std::erase_if(sections, [&](const Section &s) { return s.id == id; });
        return writeSections(sections);
    });
}

} // namespace tillora

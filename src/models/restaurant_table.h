#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "models/record.h"

namespace tillora {

// A table's state on the floor plan. Stored by position 0 to 3.
enum class TableStatus { available, reserved, onDine, unpaid };
inline constexpr std::array<TableStatus, 4> kTableStatuses = {TableStatus::available, TableStatus::reserved,
                                                              TableStatus::onDine, TableStatus::unpaid};

QString valueName(TableStatus status); // "onDine"
QString toString(TableStatus status);  // "TableStatus.onDine"

// A table of the dining room, stored in the tables box under its id.
struct RestaurantTable {
    QString id;        // creation time in milliseconds since the epoch, as decimal text
    QString name;      // name or number shown on the floor plan
    QString sectionId; // id of its Section
    qint64 capacity = 0;
    double x = 0.0;
    double y = 0.0;
    QString shape = QStringLiteral("rect");
    TableStatus status = TableStatus::available;
    QStringList activeOrderIds; // open TableOrder ids, in the order they were attached

    // Absent or none keys read as their defaults; a value of the wrong kind or a status position
    // outside TableStatus throws RecordError.
    static RestaurantTable fromMap(const Map &map);
    Map toMap() const;

    struct Changes {
        std::optional<QStringList> activeOrderIds = std::nullopt;
        std::optional<qint64> capacity = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<TableStatus> status = std::nullopt;
    };
    //   table.copyWith({.status = TableStatus::reserved})
    RestaurantTable copyWith(const Changes &changes) const;

    friend bool operator==(const RestaurantTable &, const RestaurantTable &) = default;
};

} // namespace tillora

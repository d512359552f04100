#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>

#include "models/bill_item_model.h"
#include "models/record.h"

namespace tillora {

// The state of an order. Stored by position 0 to 3. The system sets only active and completed.
enum class TableOrderStatus { active, printed, completed, voided };
inline constexpr std::array<TableOrderStatus, 4> kTableOrderStatuses = {
    TableOrderStatus::active, TableOrderStatus::printed, TableOrderStatus::completed, TableOrderStatus::voided};

// What kind of order it is. Stored by position 0 to 2.
enum class OrderType { dineIn, takeaway, delivery };
inline constexpr std::array<OrderType, 3> kOrderTypes = {OrderType::dineIn, OrderType::takeaway,
                                                         OrderType::delivery};

QString valueName(TableOrderStatus status); // "completed"
QString valueName(OrderType type);          // "takeaway"
QString toString(TableOrderStatus status);  // "TableOrderStatus.completed"
QString toString(OrderType type);           // "OrderType.takeaway"

// An order held against a table, a held sale, or a saved take-away or delivery order,
// stored in the table-orders box under its id. Orders are never deleted.
struct TableOrder {
    QString id; // creation time in milliseconds since the epoch, as decimal text
    // The table's id; the counter also stores "delivery" or "pickup" for saved delivery and take-away
    // orders and "" for a held sale without a table.
    std::optional<QString> tableId;
    qint64 startTime = 0; // creation time in milliseconds since the epoch
    std::optional<QString> customerId;
    std::optional<QString> customerName;  // "" when the counter had no customer
    std::optional<QString> customerPhone; // "" likewise
    std::vector<BillItemModel> items;
    TableOrderStatus status = TableOrderStatus::active;
    std::optional<QString> tableNumber; // never set by the system; kept when present
    OrderType orderType = OrderType::dineIn;
    std::optional<QString> deliveryPersonId; // assigned driver (a staff id)
    double totalAmount = 0.0;    // order total as the creating screen computed it
    double discountAmount = 0.0; // bill discount carried by the order
    QString notes;               // "" when none
    bool isSettled = false;      // whether a delivery's payment has been settled

    // Absent or none keys read as their defaults; a value of the wrong kind, a status or order-type
    // position outside its enumeration, or a line that cannot be read throws RecordError.
    static TableOrder fromMap(const Map &map);
    // Every key, none values included, in the stored order (which differs from the field order).
    Map toMap() const;

    struct Changes {
        std::optional<QString> deliveryPersonId = std::nullopt;
        std::optional<bool> isSettled = std::nullopt;
        std::optional<TableOrderStatus> status = std::nullopt;
    };
    //   order.copyWith({.status = TableOrderStatus::completed})
    TableOrder copyWith(const Changes &changes) const;

    friend bool operator==(const TableOrder &, const TableOrder &) = default;
};

} // namespace tillora

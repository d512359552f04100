/*
 * Support code for a kill-and-restart test of the sales store. It seeds three tables, three active
 * orders and one customer. It checks the order, table, bill, invoice counter, credit and
 * operation-log stores against each other. It also runs the child process that sells in a loop.
 * orderStoreViolations reads every box afresh on each call and returns one line per broken rule,
 * so it can run after any restart. runOrderKillChild seeds only on its first start, resells each
 * order still active before printing "ready", and then never leaves its loop.
 */
#include "order_store_support.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <QRandomGenerator>

#include "configs/main_db.h"
#include "controllers/order_lifecycle.h"
#include "controllers/sale_operations.h"
#include "db/bill_db.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/operation_log.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"

namespace tillora::test {

namespace {

// Two tea lines; the 21.0 total equals the paid and tendered amounts that saleBill puts on every
// bill.
TableOrder activeOrder(const QString &id, const QString &tableId, OrderType type = OrderType::dineIn) {
    TableOrder order;
    order.id = id;
    order.tableId = tableId;
    order.startTime = 1700000000000;
    order.items = {teaLine(2)};
    order.orderType = type;
    order.totalAmount = 21.0;
    return order;
}

RestaurantTable table(const QString &id, const QString &section, QStringList orders) {
    RestaurantTable t;
    t.id = id;
    t.name = "Table " + id;
    t.sectionId = section;
    t.activeOrderIds = orders;
    // The status follows the order list, so a seeded table never trips the occupied-without-orders
    // rule checked in orderStoreViolations.
    t.status = orders.isEmpty() ? TableStatus::available : TableStatus::onDine;
    return t;
}

bool namesATable(const std::optional<QString> &tableId) {
    // An absent or empty id, or "delivery" or "pickup", names no table, so such orders are never
    // looked up among the tables.
    return tableId && !tableId->isEmpty() && *tableId != "delivery" && *tableId != "pickup";
}

double counter(const char *key) {
    const kevra::Value v = DB::main().get(key);
    // A missing or non-numeric counter reads as 0, so a store that never took credit counts 0 - 0.
    return v.isNumber() ? v.toDouble() : 0.0;
}

void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    // Flushed at once, so each line has left the stdio buffer before a kill can lose it.
    std::fflush(stdout);
}

} // namespace

BillItemModel teaLine(double quantity) {
    return BillItemModel::fromProduct({.barcode = QStringLiteral("B-tea"),
                                       .name = QStringLiteral("tea"),
                                       .productId = QStringLiteral("P-tea"),
                                       .unit = QStringLiteral("pc"),
                                       .price = 10.0,
                                       .quantity = quantity,
                                       .unitTax = 0.5});
}

BillModel saleBill(const std::vector<BillItemModel> &items) {
    // The bill number is left empty and the paid and tendered amounts are fixed at 21.0 whatever
    // the given lines add up to.
    return BillModel::create({.billNo = QString(),
                              .cashierId = std::nullopt,
                              .customerId = std::nullopt,
                              .customerName = std::nullopt,
                              .deliveryPersonId = std::nullopt,
                              .deliveryType = DeliveryType::inShop,
                              .discountOverall = 0.0,
                              .items = items,
                              .paidAmount = 21.0,
                              .paymentMethod = PaymentMethod::cash,
                              .tenderAmount = 21.0});
}

void seedOrderStore() {
    kevra::await(TableDB::saveSection(Section{"S", "Hall", 0xff2196f3}));
    kevra::await(TableDB::saveTable(table("T1", "S", {"O1"})));
    // T2 is saved with an empty section id, unlike T1 and T3.
    kevra::await(TableDB::saveTable(table("T2", "", {"O2"})));
    kevra::await(TableDB::saveTable(table("T3", "S", {"O3"})));
    kevra::await(TableOrderDB::saveOrder(activeOrder("O1", "T1")));
    kevra::await(TableOrderDB::saveOrder(activeOrder("O2", "T2", OrderType::takeaway)));
    kevra::await(TableOrderDB::saveOrder(activeOrder("O3", "T3")));
    CustomerModel c = CustomerModel::create("Rana", "0501", "", "", "", CustomerType::individual, CustomerStatus::active);
    c.id = "C";
    kevra::await(CustomerDB::saveCustomer(c));
}

QStringList orderStoreViolations(int closedWithoutBill) {
    QStringList out;
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    std::map<QString, TableOrder> byId;
    // Orders are indexed by id, so each id a table lists is found with one lookup.
    for (const TableOrder &o : orders) byId[o.id] = o;
    const std::vector<RestaurantTable> tables = TableDB::getAllTables().valueOrThrow();
    std::map<QString, RestaurantTable> tableById;
    for (const RestaurantTable &t : tables) {
        tableById[t.id] = t;
        for (const QString &id : t.activeOrderIds) {
            const auto it = byId.find(id);
            if (it == byId.end())
                out << QString("table %1 lists %2, which is not stored").arg(t.id, id);
            else if (it->second.status != TableOrderStatus::active)
                out << QString("table %1 lists %2, which is %3").arg(t.id, id, valueName(it->second.status));
        }
        // A table with an empty list must not stay occupied, whatever left it so.
        if (t.activeOrderIds.isEmpty() && t.status == TableStatus::onDine)
            out << QString("table %1 is occupied without orders").arg(t.id);
    }
    int completed = 0;
    for (const TableOrder &o : orders) {
        // Completed orders are counted before the filter below, so every completed order counts,
        // table or not.
        if (o.status == TableOrderStatus::completed) ++completed;
        // Only active orders that name a table are checked for a table that lists them back.
        if (o.status != TableOrderStatus::active || !namesATable(o.tableId)) continue;
        const auto t = tableById.find(*o.tableId);
        if (t == tableById.end())
            out << QString("order %1 names table %2, which is gone").arg(o.id, *o.tableId);
        else if (!t->second.activeOrderIds.contains(o.id))
            out << QString("order %1 names table %2, which does not list it").arg(o.id, *o.tableId);
    }

    const BillMap bills = BillDB::getAllBillsAsMap().valueOrThrow();
    // For example, 5 completed orders with closedWithoutBill 1 must leave exactly 4 bills.
    if (int(bills.size()) != completed - closedWithoutBill)
        out << QString("%1 bills for %2 orders sold").arg(bills.size()).arg(completed - closedWithoutBill);
    std::set<qint64> numbers;
    const QString prefix = InvoiceConfigs::getInvoicePrefix();
    for (const auto &[key, bill] : bills) {
        // The number is what follows the invoice prefix: with prefix "A-", "A-1004" gives 1004. A
        // repeat makes the set insert return false.
        if (!numbers.insert(bill.billNo.mid(prefix.size()).toLongLong()).second)
            out << QString("bill number %1 twice").arg(bill.billNo);
    }
    // The n distinct numbers must run from 1000 to 999 + n without a gap. For example, 3 bills
    // must be numbered 1000, 1001 and 1002; a gap would push the last one past 1002.
    if (!numbers.empty() && (*numbers.begin() != 1000 || *numbers.rbegin() != 999 + qint64(numbers.size())))
        out << QString("bill numbers %1 to %2 for %3 bills").arg(*numbers.begin()).arg(*numbers.rbegin()).arg(numbers.size());
    const kevra::Value next = DB::main().get(InvoiceConfigs::kCounterKey);
    const qint64 expectedNext = 1000 + qint64(numbers.size());
    // This passes when nothing was numbered and the counter is unset, or when the counter is an
    // int one past the last number, 1003 after 3 bills. A non-int counter is reported as -1.
    if (!(next.isNull() && numbers.empty()) && !(next.isInt() && next.toInt() == expectedNext))
        out << QString("the invoice counter is %1 after %2 bills").arg(next.isInt() ? next.toInt() : -1).arg(numbers.size());

    double balances = 0.0;
    for (const CustomerModel &c : CustomerDB::getAllCustomers().valueOrThrow()) balances += c.creditBalance;
    const double counted = counter("creditsAddedToday") - counter("creditsCollectedToday");
    // Up to 0.001 of floating-point drift between the two sums is let through.
    if (std::abs(balances - counted) > 0.001) out << QString("balances %1, counted today %2").arg(balances).arg(counted);

    // Any operation still pending in the log after reopening gives a line.
    if (OperationLog::pendingCount() != 0) out << QString("%1 operations unfinished").arg(OperationLog::pendingCount());
    return out;
}

int runOrderKillChild(const QString &dir) {
    kevra::KevraImpl engine;
    engine.init(dir);
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));
    // Only the first start seeds. A restart after a kill finds T1 and keeps whatever the killed
    // run stored.
    if (!TableDB::getTable("T1")) seedOrderStore();
    // A cashier who saw no receipt sells the order again: the only ones left open are truly unsold.
    for (const TableOrder &order : TableOrderDB::getAllOrders().valueOrThrow()) {
        if (order.status != TableOrderStatus::active) continue;
        // A sale refused with OrderNoLongerActive is skipped, and the loop goes on with the next
        // order.
        try {
            const StoredSale sale = kevra::await(
                storeSale({.bill = saleBill(order.items), .settlement = Settlement::closeOrder, .orderId = order.id}));
            say("bill " + sale.bill.id);
        } catch (const OrderNoLongerActive &) {
        }
    }
    say("ready");
    auto *rng = QRandomGenerator::global();
    const QStringList tables = {"T1", "T2", "T3"};
    // There is no exit: the loop runs until the process is killed or a call throws.
    for (int round = 0;; ++round) {
        switch (round % 3) {
        case 0: {
            // Round 0 sells at T1 with quantity 1, round 3 at T2 with 4, round 6 at T3 with 3, and
            // round 9 at T1 again with 2.
            const QString tableId = tables[round / 3 % 3];
            TableOrder order = orderFromCart({.tableId = tableId, .items = {teaLine(1 + round % 4)}});
            // The order is stored on its table first, so the sale below closes an order the table
            // lists.
            kevra::await(storeOrder(order, tableId));
            const StoredSale sale = kevra::await(
                storeSale({.bill = saleBill(order.items), .settlement = Settlement::closeOrder, .orderId = order.id}));
            say("bill " + sale.bill.id);
            break;
        }
        case 1: {
            TableOrder order = orderFromCart(
                {.tableId = "delivery", .items = {teaLine(2)}, .orderType = OrderType::delivery});
            // A delivery order is stored without a table and completed through completeOrder
            // rather than storeSale.
            kevra::await(storeOrder(order));
            const StoredSale sale = kevra::await(completeOrder(order.id));
            say("bill " + sale.bill.id);
            break;
        }
        default: {
            // bounded(2) gives 0 or 1: 1 adds 5.0 of credit, 0 adds -2.5.
            const double amount = rng->bounded(2) ? 5.0 : -2.5;
            // The "credit?" line is printed before the update and the "credit" line after it, so
            // the output shows whether a kill came before the update was stored.
            say(QString("credit? %1").arg(amount));
            kevra::await(CustomerDB::updateCreditBalance("C", amount));
            say(QString("credit %1").arg(amount));
        }
        }
    }
}

} // namespace tillora::test

/*
 * Carries out each change to orders, tables and bills as one OperationLog operation, whose body
 * reads the current state and returns the box writes to apply. PlanWrites gathers those writes. It
 * reads each table at most once and tracks which tables changed or were dropped. It emits their
 * writes last in take, so a table touched by several steps is written once with its final state.
 * Results beyond the writes, such as the stored bill with its number, leave through a shared
 * StoredSale, which afterOperation returns once the operation has finished.
 */
#include "controllers/order_lifecycle.h"

#include <map>
#include <memory>
#include <set>

#include <QCoreApplication>

#include "calculations/sale_figures.h"
#include "configs/main_db.h"
#include "db/operation_log.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "utils/millis_id.h"

namespace tillora {

namespace {

using kevra::Key;
using kevra::Value;

// Names of the boxes the writes go to; kMain receives settings such as the invoice counter.
constexpr const char *kBills = "bBills";
constexpr const char *kOrders = "bTableOrders";
constexpr const char *kTables = "bTables";
constexpr const char *kMain = "bMain";

// An unset and an empty table id both count as no table.
bool present(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// The writes of one plan, with the tables it changes read once and written once.
class PlanWrites {
public:
    void putOrder(const TableOrder &order) { writes_.push_back({kOrders, Key(order.id), Value(order.toMap())}); }
    void putBill(const BillModel &bill) { writes_.push_back({kBills, Key(bill.id), Value(bill.toMap())}); }
    void putSetting(const char *key, const Value &value) { writes_.push_back({kMain, Key(key), value}); }

    // Draws the next bill number; the counter is stored with the plan.
    QString drawBillNo() {
        // The number is only peeked here. The advanced counter is written with the plan, so a plan
        // that fails stores neither the bill nor the new counter.
        const InvoiceConfigs::Draw draw = InvoiceConfigs::peekNextInvoiceNumber();
        putSetting(InvoiceConfigs::kCounterKey, Value(draw.counterAfter));
        return draw.billNo;
    }

    // Tables are cached by id, so later steps of a plan see the changes of earlier ones. A missing
    // table is cached as none and yields null, which turns every step on it into a no-op.
    RestaurantTable *table(const QString &id) {
        auto it = tables_.find(id);
        if (it == tables_.end()) it = tables_.emplace(id, TableDB::getTable(id)).first;
        return it->second ? &*it->second : nullptr;
    }
    void dropTable(const QString &id) {
        // Marking the cached entry as none makes later table() calls return null; the id is kept
        // so that take writes a deletion for it.
        tables_[id] = std::nullopt;
        dropped_.push_back(id);
    }

    // Leaving an order the table does not list changes nothing. Example: a table listing [A, B]
    // that loses A keeps its status with [B]; losing B then makes it available.
    void leave(const QString &tableId, const QString &orderId) {
        RestaurantTable *t = table(tableId);
        if (!t || !t->activeOrderIds.contains(orderId)) return;
        t->activeOrderIds.removeAll(orderId);
        if (t->activeOrderIds.isEmpty()) t->status = TableStatus::available;
        changed_.insert(tableId);
    }
    void join(const QString &tableId, const QString &orderId) {
        RestaurantTable *t = table(tableId);
        // Joining twice is a no-op, and any join marks the table as on dine, even one that was
        // available.
        if (!t || t->activeOrderIds.contains(orderId)) return;
        t->activeOrderIds.append(orderId);
        t->status = TableStatus::onDine;
        changed_.insert(tableId);
    }
    // An order that ends leaves the table it names, whatever its type.
    void leaveItsTable(const TableOrder &order) {
        if (present(order.tableId)) leave(*order.tableId, order.id);
    }

    // Table writes follow the order and bill writes, in id order, and the caller's extra writes
    // come last. A table both changed and dropped is skipped in the first loop, because table()
    // now returns null, so only its deletion is written.
    std::vector<BoxWrite> take(std::vector<BoxWrite> more = {}) {
        for (const QString &id : changed_)
            if (const RestaurantTable *t = table(id)) writes_.push_back({kTables, Key(id), Value(t->toMap())});
        for (const QString &id : dropped_) writes_.push_back({kTables, Key(id), std::nullopt});
        for (BoxWrite &w : more) writes_.push_back(std::move(w));
        return std::move(writes_);
    }

private:
    std::vector<BoxWrite> writes_;
    std::map<QString, std::optional<RestaurantTable>> tables_;
    std::set<QString> changed_;
    std::vector<QString> dropped_;
};

// The stored order, refused when it is there and no longer active; none when it is not stored.
std::optional<TableOrder> activeOrNone(const QString &id) {
    std::optional<TableOrder> stored = TableOrderDB::getOrder(id);
    if (stored && stored->status != TableOrderStatus::active) throw OrderNoLongerActive();
    return stored;
}

// Unlike activeOrNone, a missing order is refused too, so completing or assigning an unknown id
// stores nothing.
TableOrder activeOrder(const QString &id) {
    std::optional<TableOrder> stored = activeOrNone(id);
    if (!stored) throw OrderNoLongerActive();
    return *stored;
}

template <typename T>
QFuture<T> afterOperation(QFuture<void> done, std::shared_ptr<T> result) {
    // The result is read only after the operation ended, so callers get the bill the plan filled
    // in, and a failure propagates instead of returning a default StoredSale.
    return done.then(QtFuture::Launch::Sync, [result](QFuture<void> finished) {
        finished.waitForFinished(); // rethrows the operation's failure
        return *result;
    });
}

// The orders that leave a deleted table: active ones it lists or that name it. They stay stored as
// held sales without a table.
void releaseOrdersOf(PlanWrites &plan, const RestaurantTable &table, const std::vector<TableOrder> &orders) {
    // Inactive orders are left alone. An order is released when it names the table or the table
    // lists it; its empty table id then counts as no table for present().
    for (const TableOrder &order : orders) {
        if (order.status != TableOrderStatus::active) continue;
        const bool named = order.tableId && *order.tableId == table.id;
        if (!named && !table.activeOrderIds.contains(order.id)) continue;
        TableOrder held = order;
        held.tableId = QString();
        plan.putOrder(held);
    }
}

} // namespace

bool failedAsNoLongerActive(const QFuture<void> &future) {
    try {
        // Waiting blocks until the future ends and rethrows the exception it failed with, which is
        // then matched by type.
        QFuture<void>(future).waitForFinished();
    } catch (const OrderNoLongerActive &) {
        return true;
    } catch (...) {
        // Another failure: not this one. The caller reports it from the future itself.
    }
    return false;
}

QFuture<void> storeOrder(const TableOrder &order, const std::optional<QString> &tableId) {
    return OperationLog::run(QStringLiteral("store order"), [order, tableId] {
        PlanWrites plan;
        const std::optional<TableOrder> stored = activeOrNone(order.id);
        // The old table is left only when the stored order named a different one, so storing again
        // at the same table keeps it listed.
        if (stored && present(stored->tableId) && stored->tableId != tableId) plan.leaveItsTable(*stored);
        plan.putOrder(order);
        // Only the tableId argument decides the join; an order stored without one joins no table,
        // even if the order itself names one.
        if (present(tableId)) plan.join(*tableId, order.id);
        return plan.take();
    });
}

QFuture<StoredSale> storeSale(const SaleRequest &request) {
    auto result = std::make_shared<StoredSale>();
    // Drawn once: a plan may run more than once.
    const QString historyId = request.settlement == Settlement::tableHistory ? nextMillisIdText() : QString();
    QFuture<void> done = OperationLog::run(QStringLiteral("store sale"), [request, result, historyId] {
        PlanWrites plan;
        BillModel bill = request.bill;
        switch (request.settlement) {
        case Settlement::none: break;
        case Settlement::closeOrder:
            if (request.orderId) {
                // A loaded order that is no longer stored is skipped and the bill is still stored;
                // a stored order that is no longer active throws, and nothing is stored.
                if (const std::optional<TableOrder> order = activeOrNone(*request.orderId)) {
                    plan.putOrder(order->copyWith({.status = TableOrderStatus::completed}));
                    plan.leaveItsTable(*order);
                }
            }
            break;
        case Settlement::tableHistory:
            // Without a table, no history order is written and only the bill is stored.
            if (request.table) {
                TableOrder history;
                history.id = historyId;
                // The start time is the numeric value of the id.
                history.startTime = history.id.toLongLong();
                history.tableId = request.table->id;
                history.status = TableOrderStatus::completed;
                history.items = bill.items;
                // A sale without a customer stores an empty name and phone rather than unset ones.
                history.customerName = request.customer ? request.customer->fullName : QString();
                history.customerPhone = request.customer ? request.customer->phone : QString();
                history.orderType = OrderType::dineIn;
                history.totalAmount = request.total;
                // The history carries no discount; its total is the request's checkout total.
                history.discountAmount = 0.0;
                plan.putOrder(history);
            }
            break;
        }
        // The number is drawn inside the same plan as the settlement, so the counter, the order
        // and the bill are written together or not at all.
        bill.billNo = plan.drawBillNo();
        plan.putBill(bill);
        // The bill is copied out inside the plan so that afterOperation can return it with its
        // drawn number.
        result->bill = bill;
        return plan.take();
    });
    return afterOperation(done, result);
}

BillModel billForOrder(const TableOrder &order, const QString &billNo) {
    // The figures are recomputed from the order only for its discount; the paid and tender amounts
    // are both the order's stored total.
    const SaleFigures figures = saleFigures(order.items, order.discountAmount);
    return BillModel::create({
        .billNo = billNo,
        .cashierId = MainDB::currentUserId(),
        .customerId = order.customerId,
        .customerName = order.customerName,
        .deliveryPersonId = order.deliveryPersonId,
        // A take-away is picked up, as at the counter; booking it as a delivery would misstate the
        // per-type figures of the daily report.
        .deliveryType = order.orderType == OrderType::takeaway ? DeliveryType::pickup : DeliveryType::delivery,
        .discountOverall = figures.discount,
        .items = order.items,
        .paidAmount = order.totalAmount,
        .paymentMethod = PaymentMethod::cash,
        .tenderAmount = order.totalAmount,
    });
}

QFuture<StoredSale> completeOrder(const QString &orderId) {
    auto result = std::make_shared<StoredSale>();
    QFuture<void> done = OperationLog::run(QStringLiteral("complete order"), [orderId, result] {
        PlanWrites plan;
        const TableOrder order = activeOrder(orderId);
        // The bill number is drawn and the order completed within one plan, after activeOrder has
        // refused a missing or ended order.
        result->bill = billForOrder(order, plan.drawBillNo());
        plan.putBill(result->bill);
        plan.putOrder(order.copyWith({.status = TableOrderStatus::completed}));
        plan.leaveItsTable(order);
        return plan.take();
    });
    return afterOperation(done, result);
}

QFuture<void> closeOrder(const QString &tableId, const QString &orderId) {
    return OperationLog::run(QStringLiteral("close order"), [tableId, orderId] {
        PlanWrites plan;
        if (const std::optional<TableOrder> order = activeOrNone(orderId)) {
            plan.putOrder(order->copyWith({.status = TableOrderStatus::completed}));
            plan.leaveItsTable(*order);
        }
        // This also takes the id off the given table, which covers an id the table lists without a
        // stored order, and does nothing when the order already left it.
        plan.leave(tableId, orderId);
        return plan.take();
    });
}

QFuture<void> assignDriver(const QString &orderId, const QString &driverId) {
    return OperationLog::run(QStringLiteral("assign driver"), [orderId, driverId] {
        PlanWrites plan;
        // copyWith changes only the driver; every other field is kept as stored.
        plan.putOrder(activeOrder(orderId).copyWith({.deliveryPersonId = driverId}));
        return plan.take();
    });
}

QFuture<void> setOrderSettled(const QString &orderId, bool settled) {
    return OperationLog::run(QStringLiteral("settle order"), [orderId, settled] {
        PlanWrites plan;
        // No active check is made here, so a completed order can be marked; an unknown id writes
        // nothing.
        if (const std::optional<TableOrder> order = TableOrderDB::getOrder(orderId))
            plan.putOrder(order->copyWith({.isSettled = settled}));
        return plan.take();
    });
}

int openOrdersAt(const QString &tableId) {
    const std::optional<RestaurantTable> table = TableDB::getTable(tableId);
    int open = 0;
    for (const TableOrder &order : TableOrderDB::getAllOrders().valueOrThrow()) {
        if (order.status != TableOrderStatus::active) continue;
        const bool named = order.tableId && *order.tableId == tableId;
        // A missing table still counts the orders that name it, and an order both named and listed
        // is counted once.
        if (named || (table && table->activeOrderIds.contains(order.id))) ++open;
    }
    return open;
}

QFuture<void> deleteTable(const QString &tableId) {
    return OperationLog::run(QStringLiteral("delete table"), [tableId] {
        PlanWrites plan;
        // Deleting an unknown table writes nothing.
        if (const RestaurantTable *table = plan.table(tableId)) {
            releaseOrdersOf(plan, *table, TableOrderDB::getAllOrders().valueOrThrow());
            plan.dropTable(tableId);
        }
        return plan.take();
    });
}

QFuture<void> deleteSection(const QString &sectionId) {
    return OperationLog::run(QStringLiteral("delete section"), [sectionId] {
        PlanWrites plan;
        // All orders are read once and checked against every table of the section.
        const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
        for (const RestaurantTable &table : TableDB::getTablesBySection(sectionId).valueOrThrow()) {
            releaseOrdersOf(plan, table, orders);
            plan.dropTable(table.id);
        }
        std::vector<Value> kept;
        for (const Section &s : TableDB::getAllSections().valueOrThrow())
            if (s.id != sectionId) kept.emplace_back(s.toMap());
        // Sections are stored as one list under kSectionsKey in the tables box, so the list is
        // rewritten without this section, after the table deletions.
        return plan.take({{kTables, Key(TableDB::kSectionsKey), Value::list(std::move(kept))}});
    });
}

} // namespace tillora

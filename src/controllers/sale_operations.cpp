#include "controllers/sale_operations.h"

#include <memory>

#include <QCoreApplication>
#include <QPromise>

#include "configs/main_db.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/print_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/future.h"
#include "receipts/receipt_controller.h"
#include "utils/clock.h"
#include "utils/future_failure.h"
#include "utils/millis_id.h"

namespace tillora {

namespace {

OrderType orderTypeOf(DeliveryType type) {
    switch (type) {
    case DeliveryType::delivery: return OrderType::delivery;
    case DeliveryType::pickup: return OrderType::takeaway;
    case DeliveryType::inShop: return OrderType::dineIn;
    }
    return OrderType::dineIn;
}

QFuture<void> settle(const SaleRequest &request) {
    switch (request.settlement) {
    case Settlement::none: return kevra::readyFuture();
    case Settlement::closeOrder: {
        if (!request.orderId) return kevra::readyFuture();
        const QString id = *request.orderId;
        std::optional<TableOrder> order;
        try {
            order = TableOrderDB::getOrder(id);
        } catch (...) {
            // An unreadable record is closed like a missing one: the bill is what counts.
        }
        QFuture<void> leaveTable = kevra::readyFuture();
        if (order && order->tableId && !order->tableId->isEmpty()) {
            const QString tableId = *order->tableId;
            leaveTable = attempt([&] { return TableDB::removeOrderFromTable(tableId, id); });
        }
        return thenWrite(leaveTable, [id] { return TableOrderDB::closeOrder(id); });
    }
    case Settlement::tableHistory: {
        if (!request.table) return kevra::readyFuture();
        TableOrder history;
        history.id = nextMillisIdText();
        history.startTime = history.id.toLongLong();
        history.tableId = request.table->id;
        history.status = TableOrderStatus::completed;
        history.items = request.bill.items;
        history.customerName = request.customer ? request.customer->fullName : QString();
        history.customerPhone = request.customer ? request.customer->phone : QString();
        history.orderType = OrderType::dineIn;
        history.totalAmount = request.total;
        history.discountAmount = 0.0;
        return attempt([&] { return TableOrderDB::saveOrder(history); });
    }
    case Settlement::completeOrder: {
        if (!request.order) return kevra::readyFuture();
        const TableOrder completed = request.order->copyWith({.status = TableOrderStatus::completed});
        return attempt([&] { return TableOrderDB::saveOrder(completed); });
    }
    }
    return kevra::readyFuture();
}

} // namespace

TableOrder orderFromCart(const CartOrder &cart) {
    TableOrder order;
    // Only a new key must be unique; a loaded order keeps its id and starts now.
    const qint64 now = cart.id ? Clock::now().toMSecsSinceEpoch() : nextMillisId();
    order.id = cart.id.value_or(QString::number(now));
    order.tableId = cart.tableId;
    order.startTime = now;
    order.status = cart.status;
    order.items = cart.items;
    order.customerName = cart.customer ? cart.customer->fullName : cart.keptCustomerName;
    order.customerPhone = cart.customer ? cart.customer->phone : cart.keptCustomerPhone;
    order.orderType = cart.orderType;
    order.deliveryPersonId = cart.deliveryPersonId;
    order.totalAmount = cart.totalAmount;
    order.discountAmount = cart.discountAmount;
    order.notes = cart.notes;
    order.isSettled = false;
    return order;
}

void keepLoadedCustomer(CartOrder &cart) {
    if (!cart.id || cart.customer) return;
    const std::optional<TableOrder> stored = TableOrderDB::getOrder(*cart.id);
    if (!stored) return;
    cart.keptCustomerName = stored->customerName.value_or(QString());
    cart.keptCustomerPhone = stored->customerPhone.value_or(QString());
}

QFuture<void> storeOrder(const TableOrder &order, const std::optional<QString> &tableId) {
    QFuture<void> stored = attempt([&] { return TableOrderDB::saveOrder(order); });
    if (!tableId || tableId->isEmpty()) return stored;
    const QString table = *tableId;
    const QString id = order.id;
    return thenWrite(stored, [table, id] { return TableDB::addOrderToTable(table, id); });
}

QFuture<void> thenWrite(QFuture<void> first, std::function<QFuture<void>()> next) {
    return first
        .then(QCoreApplication::instance(),
              [next](QFuture<void> done) {
                  done.waitForFinished(); // rethrows the first write's error
                  return attempt(next);
              })
        .unwrap();
}

QFuture<StoredSale> storeSale(const SaleRequest &request) {
    QFuture<void> write = attempt([&] { return BillDB(DB::bills()).saveBill(request.bill); });
    auto promise = std::make_shared<QPromise<StoredSale>>();
    promise->start();
    write.then(QCoreApplication::instance(), [promise, request](QFuture<void> done) {
        if (failureOf(done)) {
            try {
                done.waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            return;
        }
        settle(request).then(QCoreApplication::instance(), [promise, request](QFuture<void> settled) {
            const std::optional<QString> error = failureOf(settled);
            if (error && request.settlement == Settlement::completeOrder) {
                try {
                    settled.waitForFinished();
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
                return;
            }
            promise->addResult(StoredSale{request.bill, error});
            promise->finish();
        });
    });
    return promise->future();
}

QFuture<Bytes> receiptBytes(const ReceiptRequest &request) {
    return attempt([&] {
        ReceiptOptions options;
        options.discount = request.discount;
        options.duplicate = request.duplicate;
        options.openDrawer = request.openDrawer.value_or(PrintDB::getOpenDrawerAfterPrint());
        options.paymentMethod = request.paymentMethod;
        auto controller = std::make_shared<ReceiptController>();
        QFuture<Bytes> bytes = controller->generateReceiptBytes(
            request.cashierName.value_or(QStringLiteral("N/A")), request.customerName, request.deliveryBy,
            request.items, request.orderType, request.subtotal, request.total, request.tax, request.billNo, options);
        // The controller stays alive until its bytes are built.
        return bytes.then(QtFuture::Launch::Sync, [controller](QFuture<Bytes> built) { return built.result(); });
    });
}

ReceiptRequest receiptOfBill(const BillModel &bill, bool duplicate) {
    ReceiptRequest r;
    if (const std::optional<AppUser> cashier = AppUserDB().get(bill.cashierId)) r.cashierName = cashier->username;
    r.customerName = bill.customerName;
    if (const std::optional<AppUser> driver = AppUserDB().get(bill.deliveryPersonId.value_or(QString())))
        r.deliveryBy = driver->username;
    r.items = bill.items;
    r.orderType = orderTypeOf(bill.deliveryType);
    r.subtotal = bill.subtotal();
    r.tax = bill.totalTax();
    r.discount = bill.totalDiscount();
    r.total = r.subtotal + r.tax - r.discount;
    r.billNo = bill.billNo;
    r.duplicate = duplicate;
    r.paymentMethod = valueName(bill.paymentMethod);
    // A copy printed later must not open the drawer again.
    if (duplicate) r.openDrawer = false;
    return r;
}

std::optional<QString> currentCashierName() {
    const std::optional<AppUser> cashier = AppUserDB().get(MainDB::currentUserId());
    if (!cashier) return std::nullopt;
    return cashier->username;
}

} // namespace tillora

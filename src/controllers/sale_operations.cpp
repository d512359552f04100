/*
 * Turns a counter's cart into a stored order record, keeps a loaded order's customer, and builds
 * customer receipts, both from a request and from a stored bill. receiptOfBill fills a
 * ReceiptRequest from the bill and the staff list, and receiptBytes turns that request into
 * printable bytes through a ReceiptController. Staff names come from AppUserDB lookups by id, so a
 * cashier or driver id with no stored staff member leaves that field unset.
 */
#include "controllers/sale_operations.h"

#include <memory>

#include <QCoreApplication>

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

// Maps a bill's delivery kind onto the order kind a receipt prints: pickup prints as takeaway and
// in-shop as dine-in.
OrderType orderTypeOf(DeliveryType type) {
    switch (type) {
    case DeliveryType::delivery: return OrderType::delivery;
    case DeliveryType::pickup: return OrderType::takeaway;
    case DeliveryType::inShop: return OrderType::dineIn;
    }
    // Reached only for a value outside the listed cases, which then prints as dine-in.
    return OrderType::dineIn;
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
    // A chosen customer wins; otherwise the fields copied by keepLoadedCustomer are used, which
    // are empty for a new order.
    order.customerName = cart.customer ? cart.customer->fullName : cart.keptCustomerName;
    order.customerPhone = cart.customer ? cart.customer->phone : cart.keptCustomerPhone;
    order.orderType = cart.orderType;
    order.deliveryPersonId = cart.deliveryPersonId;
    order.totalAmount = cart.totalAmount;
    order.discountAmount = cart.discountAmount;
    order.notes = cart.notes;
    // A freshly built order is always unsettled, whatever the cart came from.
    order.isSettled = false;
    return order;
}

void keepLoadedCustomer(CartOrder &cart) {
    // Only a loaded order with no chosen customer reads the store; a new cart or a chosen customer
    // returns at once.
    if (!cart.id || cart.customer) return;
    const std::optional<TableOrder> stored = TableOrderDB::getOrder(*cart.id);
    // When no order is stored under the id, the kept fields stay as they were.
    if (!stored) return;
    cart.keptCustomerName = stored->customerName.value_or(QString());
    cart.keptCustomerPhone = stored->customerPhone.value_or(QString());
}

QFuture<Bytes> receiptBytes(const ReceiptRequest &request) {
    // Any exception thrown while building the receipt comes back through the returned future.
    return attempt([&] {
        ReceiptOptions options;
        options.discount = request.discount;
        options.duplicate = request.duplicate;
        // An explicit request wins; when unset, the stored "open drawer after print" setting
        // decides.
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
    // A cashier id with no stored staff member leaves cashierName unset, which receiptBytes prints
    // as "N/A".
    if (const std::optional<AppUser> cashier = AppUserDB::get(bill.cashierId)) r.cashierName = cashier->username;
    r.customerName = bill.customerName;
    if (const std::optional<AppUser> driver = AppUserDB::get(bill.deliveryPersonId.value_or(QString())))
        r.deliveryBy = driver->username;
    r.items = bill.items;
    r.orderType = orderTypeOf(bill.deliveryType);
    r.subtotal = bill.subtotal();
    r.tax = bill.totalTax();
    r.discount = bill.totalDiscount();
    // The total is derived from the bill's own figures, for example subtotal 20.00 plus tax 2.00
    // minus discount 5.00 gives 17.00.
    r.total = r.subtotal + r.tax - r.discount;
    r.billNo = bill.billNo;
    r.duplicate = duplicate;
    r.paymentMethod = valueName(bill.paymentMethod);
    // A copy printed later must not open the drawer again.
    if (duplicate) r.openDrawer = false;
    return r;
}

std::optional<QString> currentCashierName() {
    const std::optional<AppUser> cashier = AppUserDB::get(MainDB::currentUserId());
    // No signed-in staff record gives none rather than an empty name.
    if (!cashier) return std::nullopt;
    return cashier->username;
}

} // namespace tillora

/*
 * Turns one counter sale (its cart, discount, customer, order type and table) into what the
 * checkout and the order screens store and print. Every money figure comes from the sale's own
 * checkoutFigures or summary, so a bill, its refusals and its receipt agree on one total. Typed
 * amounts are read through one money field with a floor of 0. Where a number is needed, a reading
 * without a value counts as 0. saleBill leaves the bill number empty, so saleReceipt takes the
 * bill as stored, which carries the drawn number and its cashier.
 */
#include "controllers/counter_sale.h"

#include "configs/main_db.h"
#include "db/app_user_db.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Money handed over at the counter: typed with at most two decimals, and never below 0.
NumberField tenderField(const QString &name) {
    NumberField field = typedMoneyField(name);
    field.lowest = 0.0;
    return field;
}

// Any reading without a value counts as 0 here. Callers that must tell a refused text apart ask
// typedRefusal first, as paymentRefusal does.
double typedOrZero(const QString &text, const QString &name) { return readNumber(text, tenderField(name)).valueOr(0.0); }

// Only a refused reading yields a message; any other reading passes, with or without a value.
std::optional<QString> typedRefusal(const QString &text, const QString &name) {
    const NumberReading r = readNumber(text, tenderField(name));
    return r.isRefused() ? std::optional<QString>(r.message) : std::nullopt;
}

const QString kReceived = QStringLiteral("Received");
const QString kPaidAmount = QStringLiteral("Paid Amount");

// A sale with no order type is sold in the shop, like a dine-in. The final return covers a value
// outside the three listed cases.
DeliveryType deliveryTypeFor(const std::optional<OrderType> &type) {
    if (!type) return DeliveryType::inShop;
    switch (*type) {
    case OrderType::dineIn: return DeliveryType::inShop;
    case OrderType::takeaway: return DeliveryType::pickup;
    case OrderType::delivery: return DeliveryType::delivery;
    }
    return DeliveryType::inShop;
}

bool isDelivery(const CounterSale &sale) { return sale.selectedOrderType == OrderType::delivery; }

// The lines, customer and order type of the sale with the figures of the paper it goes on.
ReceiptRequest receiptOfLines(const CounterSale &sale, double subtotal, double total, double tax, double discount) {
    // The figures are passed in rather than computed: the checkout prints checkoutFigures, while a
    // saved order prints its summary with the capped discount.
    ReceiptRequest receipt;
    if (sale.selectedCustomer) receipt.customerName = sale.selectedCustomer->fullName;
    receipt.items = sale.items;
    // No chosen type prints as dine-in, matching the in-shop default of deliveryTypeFor.
    receipt.orderType = sale.selectedOrderType.value_or(OrderType::dineIn);
    receipt.subtotal = subtotal;
    receipt.total = total;
    receipt.tax = tax;
    receipt.discount = discount;
    return receipt;
}

} // namespace

// Only the three cart fields are replaced. The discount, notes, customer and order type the
// cashier chose are kept.
void CounterSale::setCart(const CartState &cart) {
    items = cart.items;
    orderId = cart.orderId;
    selectedTable = cart.selectedTable;
}

double changeDue(const CounterSale &sale, const QString &received) {
    // Change is measured against the checkout total: for a total of 42.50 and 50 received it is
    // 7.50; for 40 received, or an unreadable amount, it is 0.
    const double total = sale.checkoutFigures().total;
    const double amount = typedOrZero(received, kReceived);
    return amount > total ? amount - total : 0.0;
}

std::optional<QString> saleRangeRefusal(const CounterSale &sale) {
    // Cart lines are checked before the total, so a line's own refusal is reported rather than the
    // total it inflates.
    if (std::optional<QString> refusal = cartRangeRefusal(sale.items)) return refusal;
    if (!isMoneyInRange(sale.checkoutFigures().total)) return tooLargeMessage(QStringLiteral("The total"));
    return std::nullopt;
}

std::optional<QString> paymentRefusal(const CounterSale &sale, const Payment &payment) {
    const SaleFigures figures = sale.checkoutFigures();
    // The range check comes first, so no payment message is shown for a sale that cannot be billed
    // at all.
    if (std::optional<QString> refusal = saleRangeRefusal(sale)) return refusal;
    if (std::optional<QString> refusal = typedRefusal(payment.received, kReceived)) return refusal;
    // Paid and unpaid sales never read the paid-amount text.
    if (payment.status != PaymentStatus::partial) return std::nullopt;
    if (std::optional<QString> refusal = typedRefusal(payment.paidAmount, kPaidAmount)) return refusal;
    // A partial payment is neither nothing nor the whole bill (a scan landing in the field must not
    // be stored as a payment).
    const double paid = typedOrZero(payment.paidAmount, kPaidAmount);
    if (paid <= 0.0) return QStringLiteral("A partial payment must be more than 0");
    // Example: with a total of 30, a typed 30 or 35 is refused and 29.99 passes; the message shows
    // the total with two decimals.
    if (paid >= figures.total)
        return QStringLiteral("A partial payment must be less than the total of ") + toFixed(figures.total, 2);
    return std::nullopt;
}

BillModel saleBill(const CounterSale &sale, const Payment &payment) {
    const SaleFigures figures = sale.checkoutFigures();
    // Unpaid keeps 0. For a partial payment, an unreadable text becomes 0 here without a refusal,
    // so only paymentRefusal rejects it.
    double paid = 0.0;
    if (payment.status == PaymentStatus::paid) paid = figures.total;
    else if (payment.status == PaymentStatus::partial) paid = typedOrZero(payment.paidAmount, kPaidAmount);
    const std::optional<CustomerModel> &customer = sale.selectedCustomer;
    // The bill number stays empty until storeSale draws it. The tender is the received amount
    // whatever the status. The discount is the figures' value, not discountAmount as asked.
    return BillModel::create({
        .billNo = QString(),
        .cashierId = MainDB::currentUserId(),
        .customerId = customer ? std::optional<QString>(customer->id) : std::nullopt,
        .customerName = customer ? std::optional<QString>(customer->fullName) : std::nullopt,
        .deliveryPersonId = std::nullopt,
        .deliveryType = deliveryTypeFor(sale.selectedOrderType),
        .discountOverall = figures.discount,
        .items = sale.items,
        .paidAmount = paid,
        .paymentMethod = payment.method,
        .tenderAmount = typedOrZero(payment.received, kReceived),
        .notes = sale.notes,
    });
}

SaleRequest saleRequest(const CounterSale &sale, const Payment &payment) {
    SaleRequest request;
    request.bill = saleBill(sale, payment);
    // A loaded order wins over a chosen table, so the sale closes the order even when a table is
    // also selected. With neither, the settlement stays none and only the bill is stored.
    if (sale.orderId) {
        request.settlement = Settlement::closeOrder;
        request.orderId = sale.orderId;
    } else if (sale.selectedTable) {
        request.settlement = Settlement::tableHistory;
        request.table = sale.selectedTable;
        request.customer = sale.selectedCustomer;
        request.total = sale.checkoutFigures().total;
    }
    return request;
}

ReceiptRequest saleReceipt(const CounterSale &sale, const BillModel &stored) {
    const SaleFigures f = sale.checkoutFigures();
    ReceiptRequest receipt = receiptOfLines(sale, f.subtotal, f.total, f.tax, f.discount);
    // A cashier id with no stored user leaves the cashier name unset instead of failing the
    // receipt.
    if (const std::optional<AppUser> cashier = AppUserDB::get(stored.cashierId)) receipt.cashierName = cashier->username;
    receipt.billNo = stored.billNo;
    receipt.paymentMethod = valueName(stored.paymentMethod);
    return receipt;
}

CartOrder heldOrder(const CounterSale &sale) {
    CartOrder cart;
    // The loaded order's id makes the hold overwrite that order; with none loaded, the id stays
    // unset.
    cart.id = sale.orderId;
    cart.tableId = sale.selectedTable ? sale.selectedTable->id : QString();
    cart.items = sale.items;
    cart.customer = sale.selectedCustomer;
    // A hold is dine-in whatever type was chosen; only savedOrder keeps the chosen type.
    cart.orderType = OrderType::dineIn;
    cart.totalAmount = sale.checkoutFigures().total;
    return cart;
}

CartOrder savedOrder(const CounterSale &sale, const std::optional<AppUser> &driver) {
    // Saved orders use the summary and its capped discount, where the checkout bills
    // checkoutFigures.
    const SummaryFigures figures = sale.summary();
    CartOrder cart;
    cart.id = sale.orderId;
    // A delivery is completed by the delivery screens, which never touch tables: it must not hold one.
    if (isDelivery(sale)) cart.tableId = QStringLiteral("delivery");
    else if (sale.selectedTable) cart.tableId = sale.selectedTable->id;
    else cart.tableId = QStringLiteral("pickup");
    cart.items = sale.items;
    cart.customer = sale.selectedCustomer;
    cart.orderType = sale.selectedOrderType.value_or(OrderType::dineIn);
    if (driver) cart.deliveryPersonId = driver->id;
    cart.totalAmount = figures.total;
    cart.discountAmount = figures.cappedDiscount;
    cart.notes = sale.notes;
    return cart;
}

std::optional<QString> savedOrderTable(const CounterSale &sale) {
    // A delivery is never listed on a table, even when one was selected, matching the "delivery"
    // table id that savedOrder gives it.
    if (isDelivery(sale) || !sale.selectedTable) return std::nullopt;
    return sale.selectedTable->id;
}

ReceiptRequest savedOrderReceipt(const CounterSale &sale, const QString &orderId, const std::optional<AppUser> &driver) {
    const SummaryFigures f = sale.summary();
    ReceiptRequest receipt = receiptOfLines(sale, f.subtotal, f.total, f.tax, f.cappedDiscount);
    // The cashier is the one signed in now, since a saved order has no stored bill to read one
    // from.
    receipt.cashierName = currentCashierName();
    if (driver) receipt.deliveryBy = driver->username;
    receipt.billNo = orderId;
    return receipt;
}

TableOrder newTableOrder(const RestaurantTable &table) {
    // A cart holding only the table id lets orderFromCart supply every other default.
    CartOrder cart;
    cart.tableId = table.id;
    TableOrder order = orderFromCart(cart);
    // A new table order has no customer yet, rather than an empty one.
    order.customerName.reset();
    order.customerPhone.reset();
    return order;
}

TableOrder orderRecord(CartOrder cart) {
    // keepLoadedCustomer may throw; nothing is built then.
    keepLoadedCustomer(cart);
    return orderFromCart(cart);
}

} // namespace tillora

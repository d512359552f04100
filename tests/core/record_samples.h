/*
 * Inline factories return one filled-in record of each model kind: bill lines and bills, product,
 * customer, restaurant table, section, table order, purchase and vendor. Each call builds a fresh
 * value, so a test may change its copy without affecting other tests. Times come from two helpers:
 * isoTime parses text through Qt, and storedTime goes through dateTimeFromText. Several records
 * point at one another by id: the order's table, the table's section, the purchase's vendor and
 * the bill's customer. fullBill and fullOrder build their lines from the line factories and alter
 * copies, so each holds two lines that differ.
 */
#pragma once

// Records with every field off its default, shared by the tests of each kind and the record contract.
#include <QDateTime>

#include "models/bill_model.h"
#include "models/customer_model.h"
#include "models/product.h"
#include "models/purchase.h"
#include "models/restaurant_table.h"
#include "models/section.h"
#include "models/table_order.h"
#include "models/vendor.h"
#include "utils/date_text.h"

namespace tillora::test {

// Parses ISO 8601 text with milliseconds through Qt. Text that Qt cannot parse gives an invalid
// QDateTime, not an error, so a mistyped sample shows up only when a comparison fails.
inline QDateTime isoTime(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }
// A time as the records store it.
inline QDateTime storedTime(const char *text) { return dateTimeFromText(QString::fromLatin1(text)); }

// Sets every field of a bill line, including two KOT options, so a round trip must keep an option
// list with more than one entry and in order.
inline BillItemModel fullLine() {
    BillItemModel line;
    line.id = "[#0a3f1]";
    line.name = "Cheese burger";
    line.productId = "01J0000000000000000000000P";
    line.barcode = "6291041500213";
    line.price = 10.0;
    line.unitTax = 1.0;
    line.quantity = 2.0;
    line.unit = "kg";
    line.discount = 3.0;
    line.kotOptions = {{"Extra cheese", 2.0}, {"Large", 1.0}};
    return line;
}

inline BillModel fullBill() {
    BillModel bill;
    bill.id = "01J8Z3QX7M5K2N4P6R8T0V2W4Y";
    bill.billNo = "1000421000";
    bill.customerId = "01J8Z3QX7M5K2N4P6R8T0V2C00";
    bill.customerName = "Mariam";
    // The second line is a copy that differs only in its id and its empty option list, so the bill
    // holds a line with options and a line without.
    BillItemModel second = fullLine();
    second.id = "[#00002]";
    second.kotOptions.clear();
    bill.items = {fullLine(), second};
    // The milliseconds (41) and createdAtMicrosecond (123) are both non-zero, so dropping either
    // part of the time shows up in a comparison.
    bill.createdAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2, 41));
    bill.createdAtMicrosecond = 123;
    bill.isFinalized = true;
    bill.paymentMethod = PaymentMethod::card;
    bill.deliveryType = DeliveryType::pickup;
    bill.paidAmount = 50.0;
    bill.tenderAmount = 100.0;
    bill.discountOverall = 5.0;
    bill.notes = "no onions";
    bill.cashierId = "staff-1";
    bill.storeId = "store-9";
    bill.deliveryPersonId = "driver-2";
    return bill;
}

inline Product fullProduct() {
    Product p;
    p.id = "01HZY0000000000000000000P1";
    p.name = "Olive oil";
    p.barcode = "6291041500213";
    p.price = 10.0;
    p.costPrice = 6.0;
    p.category = QString("cat-oils");
    p.brand = "Grove";
    p.weight = 1.0;
    p.weightUnit = "l";
    p.stock = 24;
    p.minStockAlert = 3;
    p.imageUrl = "/images/oil.png";
    p.isActive = false;
    p.createdAt = isoTime("2025-03-07T09:05:02.041");
    p.updatedAt = isoTime("2025-03-08T18:30:00.000");
    p.tax = 5.0;
    p.isFavorite = true;
    p.usageCount = 12;
    // Mixes a string value and a bool value, so additional info must keep values of more than one
    // kind.
    p.additionalInfo = Map{{Value("origin"), Value("Crete")}, {Value("organic"), Value(true)}};
    return p;
}

inline CustomerModel fullCustomer() {
    CustomerModel c;
    c.id = "01HZY00000000000000000CUST";
    c.fullName = "Mira Stone";
    c.phone = "0501234567";
    c.email = "mira@example.org";
    c.billingAddress = "12 Harbour Road";
    c.taxNumber = "100200300";
    c.customerType = CustomerType::business;
    c.dateCreated = isoTime("2025-03-07T09:05:02.041");
    c.status = CustomerStatus::blacklisted;
    c.usageCount = 4;
    c.creditBalance = 50.0;
    return c;
}

// The id matches fullOrder's tableId, and the sectionId matches fullSection's id.
inline RestaurantTable fullTable() {
    RestaurantTable t;
    t.id = "1741338302041";
    t.name = "T4";
    t.sectionId = "1741338300000";
    t.capacity = 6;
    t.x = 120.0;
    t.y = 80.0;
    t.shape = "round"; // kept when stored, though the system makes only "rect"
    t.status = TableStatus::reserved;
    // The first id equals fullOrder's id. The second is a different order id, so the list has two
    // entries.
    t.activeOrderIds = {"1741338400000", "1741338500000"};
    return t;
}

// Uses designated initializers. The id is the one fullTable refers to.
inline Section fullSection() { return Section{.id = "1741338300000", .name = "Terrace", .color = 0xFF0D6646}; }

// Both lines of fullOrder come from here and differ only in id and price. Each has quantity 2 and
// one option.
inline BillItemModel tableLine(const QString &id, double price) {
    BillItemModel l;
    l.id = id;
    l.name = "Mint tea";
    l.productId = "01J8Z3QX7M5K2N4P6R8T0V2P00";
    l.price = price;
    l.unitTax = 1.0;
    l.quantity = 2.0;
    l.kotOptions = {{"Extra mint", 1.0}};
    return l;
}

inline TableOrder fullOrder() {
    TableOrder o;
    o.id = "1741338400000";
    o.tableId = "1741338302041";
    o.startTime = 1741338400000;
    // Same customer id and name as fullBill, so bill and order samples refer to one customer.
    o.customerId = "01J8Z3QX7M5K2N4P6R8T0V2C00";
    o.customerName = "Mariam";
    o.customerPhone = "0501234567";
    o.items = {tableLine("[#00001]", 10.0), tableLine("[#00002]", 4.0)};
    o.status = TableOrderStatus::printed;
    o.tableNumber = "4";
    o.orderType = OrderType::delivery;
    o.deliveryPersonId = "driver-2";
    o.totalAmount = 30.0;
    o.discountAmount = 2.0;
    o.notes = "ring twice";
    o.isSettled = true;
    return o;
}

inline Purchase fullPurchase() {
    Purchase p;
    p.id = "01JNQ8Z5K3M2X7V9T4R6W1Y0BC";
    p.purchaseNo = "PO-20250307-002";
    p.vendorId = "01JNQ8Z5K3M2X7V9T4R6W1Y0VD";
    p.vendorName = "Fresh Farms";
    // Tax fields are set on the first line only after create. The second line keeps whatever
    // create gives, so the two lines differ in their tax fields.
    PurchaseItem line = PurchaseItem::create("prod-1", "Milk 1l", 12.0, 3.0);
    line.taxRate = 5.0;
    line.taxAmount = 2.0;
    p.items = {line, PurchaseItem::create("prod-2", "Eggs", 2.0, 10.0)};
    p.subtotal = 56.0;
    p.taxRate = 5.0;
    p.taxAmount = 3.0;
    p.totalAmount = 59.0;
    p.notes = "Back door";
    p.status = PurchaseStatus::received;
    // Uses storedTime rather than isoTime, so the expected times match what reading a stored
    // purchase back produces.
    p.createdAt = storedTime("2025-03-07T09:05:02.041");
    p.receivedAt = storedTime("2025-03-08T10:00:00.000");
    p.createdBy = "staff-7";
    return p;
}

inline Vendor fullVendor() {
    Vendor v;
    // Equals fullPurchase's vendorId, so the purchase and the vendor samples belong together.
    v.id = "01JNQ8Z5K3M2X7V9T4R6W1Y0VD";
    v.name = "Fresh Farms";
    v.contactPerson = "Rana";
    v.phone = "+971 50 000 0000";
    v.email = "orders@fresh.example";
    v.address = "Warehouse 4";
    v.taxNumber = "100200300400500";
    v.notes = "Calls first";
    v.createdAt = storedTime("2025-01-02T03:04:05.006");
    v.isActive = false;
    return v;
}

} // namespace tillora::test

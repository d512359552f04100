#pragma once

// Bills and helpers shared by the report and archive tests.

#include <vector>

#include <QDateTime>
#include <QStringList>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "kevra/future.h"
#include "models/bill_model.h"
#include "utils/clock.h"

namespace tillora::test {

inline QDateTime at(int y, int m, int d, int h = 12, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// A bill created at the given local time whose total (subtotal + tax - discount) is exactly `total`.
inline BillModel billAt(const QDateTime &created, double total) {
    ScopedFixedClock clock(created);
    BillItemModel line = BillItemModel::fromProduct(
        {.barcode = "", .name = "Tea", .productId = "P1", .unit = "pc", .price = total, .quantity = 1.0, .unitTax = 0.0});
    return BillModel::create({.billNo = "1000001000",
                              .cashierId = std::nullopt,
                              .customerId = std::nullopt,
                              .customerName = std::nullopt,
                              .deliveryPersonId = std::nullopt,
                              .deliveryType = DeliveryType::inShop,
                              .discountOverall = 0.0,
                              .items = {line},
                              .paidAmount = total,
                              .paymentMethod = PaymentMethod::cash,
                              .tenderAmount = total});
}

// A bill line with a fixed id, as the receipt tests print it.
inline BillItemModel receiptLine(const QString &name, double price, double unitTax, double quantity,
                                 double discount = 0, KotOptions options = {}) {
    BillItemModel item;
    item.id = QStringLiteral("[#00001]");
    item.name = name;
    item.productId = QStringLiteral("P-") + name.left(3);
    item.price = price;
    item.unitTax = unitTax;
    item.quantity = quantity;
    item.discount = discount;
    item.kotOptions = std::move(options);
    return item;
}

// The ids of the bills, in their order.
inline std::vector<QString> ids(const std::vector<BillModel> &bills) {
    std::vector<QString> out;
    for (const BillModel &b : bills) out.push_back(b.id);
    return out;
}

// Stores the bill under its id and waits for the write.
inline BillModel store(kevra::Box &box, const BillModel &bill) {
    kevra::await(box.put(bill.id, bill.toMap()));
    return bill;
}

inline void setStoreHours(const char *opening, const char *closing) {
    kevra::await(DB::main().put("branchOpeningTime", Value(opening)));
    kevra::await(DB::main().put("branchClosingTime", Value(closing)));
}

// A stored bill map whose creation time is no date-time text, so it does not decode.
inline kevra::Map brokenBillMap(const BillModel &like) {
    kevra::Map broken;
    for (const auto &[key, value] : like.toMap())
        broken.append(key, key == Value("createdAt") ? Value("yesterday") : value);
    return broken;
}

// Debug output lines written while alive.
class DebugLines {
public:
    DebugLines() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type == QtDebugMsg) lines() << msg;
        });
    }
    ~DebugLines() { qInstallMessageHandler(previous_); }
    QStringList captured() const { return lines(); }

private:
    static QStringList &lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_;
};

} // namespace tillora::test

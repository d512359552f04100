#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "models/bill_enums.h"
#include "models/bill_item_model.h"
#include "models/record.h"

namespace tillora {

// A stored sale. A bill is never changed after it is stored.
struct BillModel {
    QString id;     // ULID in canonical text; also the key in the bills box
    QString billNo; // bill number
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::vector<BillItemModel> items;
    QDateTime createdAt;              // local time of creation, to the millisecond
    int createdAtMicrosecond = 0;     // the part of createdAt below the millisecond, 0 to 999
    bool isFinalized = false;         // false at creation; nothing changes it
    PaymentMethod paymentMethod = PaymentMethod::cash;
    DeliveryType deliveryType = DeliveryType::inShop;
    double paidAmount = 0.0;
    double tenderAmount = 0.0;
    double discountOverall = 0.0; // bill discount, an amount
    QString notes;                // "" when none
    std::optional<QString> cashierId;
    std::optional<QString> storeId; // never set by the system; kept when present in stored data
    std::optional<QString> deliveryPersonId;

    // The named arguments of create, in the stored order; notes is optional, the others
    // are required (the optional texts may be none):
    //   BillModel::create({.billNo = no, .cashierId = staff, .customerId = std::nullopt, ...});
    struct Create {
        QString billNo;
        std::optional<QString> cashierId;
        std::optional<QString> customerId;
        std::optional<QString> customerName;
        std::optional<QString> deliveryPersonId;
        DeliveryType deliveryType;
        double discountOverall;
        std::vector<BillItemModel> items;
        double paidAmount;
        PaymentMethod paymentMethod;
        double tenderAmount;
        QString notes = QString();
    };
    // A new bill: a new ULID as id, createdAt now (Clock::now, local), not finalized, no store id.
    static BillModel create(const Create &args);

    // The stored bill map; throws RecordError for a map of the wrong shape and FormatError when
    // "createdAt" is no date-time text.
    static BillModel fromMap(const Map &map);
    // Every key, none values included, in the stored order.
    Map toMap() const;

    // Derived totals, in doubles over the lines in list order, computed on every call. There is no
    // grand total: readers compute subtotal() + totalTax() - totalDiscount() themselves.
    double subtotal() const;      // sum of the lines' subtotal
    double totalTax() const;      // sum of unitTax x quantity (KOT options carry no tax)
    double totalDiscount() const; // sum of the lines' discount, plus discountOverall

    friend bool operator==(const BillModel &, const BillModel &) = default;
};

} // namespace tillora

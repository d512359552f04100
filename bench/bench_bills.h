#pragma once

// Bills and timing helpers shared by the report, sales, VAT report and export benchmarks.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/box/box.h"
#include "kevra/future.h"
#include "models/bill_model.h"
#include "utils/clock.h"

namespace tillora::bench {

using Steady = std::chrono::steady_clock;

inline double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What varies between the bills a benchmark stores.
struct BillMix {
    bool customers = true;   // every third bill names a customer
    bool discounts = true;   // every fifth has a bill discount of 1
    bool kinds = false;      // delivery types and payment methods vary
};

// A bill of two or three lines created at the given moment.
inline BillModel billAt(const QDateTime &created, int n, const BillMix &mix = {}) {
    static constexpr DeliveryType kDeliveryTypes[] = {DeliveryType::inShop, DeliveryType::pickup, DeliveryType::delivery};
    static constexpr PaymentMethod kPaymentMethods[] = {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::online,
                                                        PaymentMethod::other};
    ScopedFixedClock clock(created);
    std::vector<BillItemModel> lines;
    for (int i = 0; i < 2 + n % 2; ++i)
        lines.push_back(BillItemModel::fromProduct({.barcode = "629100000" + QString::number(i),
                                                    .name = "Item " + QString::number(i),
                                                    .productId = "P" + QString::number(n % 500 + i),
                                                    .unit = "pc",
                                                    .price = 1.25 + (n % 37) * 0.35,
                                                    .quantity = 1.0 + i,
                                                    .unitTax = 0.06}));
    return BillModel::create(
        {.billNo = "10000" + QString::number(10000 + n),
         .cashierId = QString("staff-1"),
         .customerId = std::nullopt,
         .customerName = mix.customers && n % 3 == 0 ? std::optional<QString>("Customer " + QString::number(n % 97))
                                                     : std::nullopt,
         .deliveryPersonId = std::nullopt,
         .deliveryType = mix.kinds ? kDeliveryTypes[n % 3] : DeliveryType::inShop,
         .discountOverall = mix.discounts && n % 5 == 0 ? 1.0 : 0.0,
         .items = lines,
         .paidAmount = 20.0,
         .paymentMethod = mix.kinds ? kPaymentMethods[n % 4] : PaymentMethod::cash,
         .tenderAmount = 20.0});
}

// `count` bills spread evenly over [from, to), stored 5,000 to a write.
inline void fill(kevra::Box &box, int count, const QDateTime &from, const QDateTime &to, int seed,
                 const BillMix &mix = {}) {
    const qint64 span = from.msecsTo(to);
    kevra::Map chunk;
    for (int i = 0; i < count; ++i) {
        const BillModel b = billAt(from.addMSecs(span * i / count), seed + i, mix);
        chunk.append(Value(b.id), Value(b.toMap()));
        if (chunk.size() == 5000 || i + 1 == count) {
            kevra::await(box.putAll(chunk));
            chunk = kevra::Map();
        }
    }
}

// Late in a month: `billCount` bills of this month in the bills box, `archivedCount` of the ten months
// before it in the archive with each month's figures beside it, as the archive run leaves them.
inline void fillMonthAndArchive(const QDateTime &monthStart, const QDateTime &now, int billCount, int archivedCount,
                                const BillMix &mix) {
    std::printf("preparing %d bills and %d archived bills...\n", billCount, archivedCount);
    fill(DB::bills(), billCount, monthStart, now, 0, mix);
    kevra::BoxPtr archive = kevra::await(SalesArchiver::acquireArchive());
    fill(*archive, archivedCount, monthStart.addMonths(-10), monthStart, billCount, mix);
    const ArchivedFigures::Formed formed = ArchivedFigures::form(*archive, std::nullopt);
    kevra::await(SalesArchiver::releaseArchive());
    ArchivedFigures::current().write(formed);
}

} // namespace tillora::bench

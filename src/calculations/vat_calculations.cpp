#include "calculations/vat_calculations.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <QCoreApplication>
#include <QThreadPool>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "models/bill_vat.h"
#include "models/purchase.h"
#include "models/record.h"
#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

// The values of a box whose creation day may fall in the window. A text with a zone designator
// can name a neighbouring day in local time, hence the day of slack on both sides; the exact
// test follows after decoding. Keys without a value are dropped.
class MayFallIn {
public:
    explicit MayFallIn(const VATCalculations::Window &window)
        : lo_(window.start.date().addDays(-1).toString(Qt::ISODate).toStdString()),
          hi_(window.end.date().toString(Qt::ISODate).toStdString()) {}
    bool operator()(const std::optional<Value> &created) const {
        const auto day = storedCalendarDay(created);
        return !day || (*day >= lo_ && *day <= hi_);
    }

private:
    std::string lo_, hi_;
};

// Every taken value, decoded here on several threads.
std::vector<Value> decodeAll(const kevra::DetachedValues &taken) {
    std::vector<Value> values(taken.size());
    kevra::runShares(kevra::sharesFor(values.size(), 1024), values.size(), [&](unsigned, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) values[i] = taken.value(i);
    });
    return values;
}

// The taken values whose creation day may fall in the window, in key order. Keys without a value
// are dropped.
std::vector<Value> candidates(const kevra::DetachedValues &taken, const VATCalculations::Window &window) {
    std::vector<Value> values = taken.valuesWhere("createdAt", MayFallIn(window));
    std::erase_if(values, [](const Value &v) { return v.isNull(); });
    return values;
}

VATReportData combine(const VatAmounts &sales, const VatAmounts &purchases) {
    VATReportData r;
    r.salesAmount = sales.amount;
    r.salesVat = sales.vat;
    r.salesTotal = sales.total;
    r.purchaseAmount = purchases.amount;
    r.purchaseVat = purchases.vat;
    r.purchaseTotal = purchases.total;
    r.netAmount = sales.amount - purchases.amount;
    r.netVat = sales.vat - purchases.vat;
    r.netTotal = sales.total - purchases.total;
    return r;
}

} // namespace

VATCalculations::Window VATCalculations::monthWindow(int year, int month) {
    const QDate first(year, month, 1);
    return {first.startOfDay(), first.addMonths(1).startOfDay()};
}

namespace {

VatAmounts salesOf(const VATCalculations::Window &window, const std::vector<Value> &stored,
                   const std::vector<ArchivedSale> &archived) {
    const qint64 start = window.start.toMSecsSinceEpoch();
    const qint64 end = window.end.toMSecsSinceEpoch();
    // Decoding is most of the work and independent per bill; the sums stay in key order below.
    std::vector<BillModel> bills(stored.size());
    kevra::runShares(kevra::sharesFor(stored.size(), 500), stored.size(), [&](unsigned, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) bills[i] = BillDB::readBill(stored[i]);
    });
    std::unordered_set<QString> counted;
    double amount = 0.0, vat = 0.0;
    for (const BillModel &bill : bills) {
        const qint64 created = bill.createdAt.toMSecsSinceEpoch();
        if (created < start || created >= end) continue;
        if (!counted.insert(bill.id).second) continue;
        const BillVat b = billVatOf(bill);
        vat += b.vat;
        amount += b.gross - b.vat;
    }
    for (const ArchivedSale &sale : archived) {
        const qint64 created = sale.createdAt.toMSecsSinceEpoch();
        if (created < start || created >= end) continue;
        if (!counted.insert(sale.id).second) continue;
        vat += sale.vat;
        amount += sale.gross - sale.vat;
    }
    return {amount, vat, amount + vat};
}

VatAmounts purchasesOf(const VATCalculations::Window &window, const std::vector<Value> &values) {
    double amount = 0.0, vat = 0.0;
    for (const Value &stored : values) {
        if (stored.isNull()) continue;
        const Purchase p = Purchase::fromMap(record::asMap(stored, "purchase"));
        if (!window.contains(p.createdAt) || p.status != PurchaseStatus::received) continue;
        amount += p.subtotal;
        vat += p.taxAmount;
    }
    return {amount, vat, amount + vat};
}

} // namespace

namespace {

// What one report reads, taken from the boxes on the UI thread; summed on any thread.
struct TakenBoxes {
    std::vector<std::shared_ptr<const kevra::DetachedValues>> bills; // the bills box first, then the archive
    std::shared_ptr<const kevra::DetachedValues> purchases;
};

TakenBoxes takeBoxes(const kevra::Box *archive) {
    TakenBoxes t{{DB::bills().detachedValues()}, DB::purchases().detachedValues()};
    if (archive) t.bills.push_back(archive->detachedValues());
    return t;
}

VatAmounts salesIn(const VATCalculations::Window &window, const std::vector<std::shared_ptr<const kevra::DetachedValues>> &boxes,
                   const std::vector<ArchivedSale> &archived) {
    std::vector<Value> stored;
    for (const auto &box : boxes) {
        std::vector<Value> part = candidates(*box, window);
        stored.insert(stored.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return salesOf(window, stored, archived);
}

VATReportData reportOf(const VATCalculations::Window &window, const TakenBoxes &taken,
                       const std::vector<ArchivedSale> &archived) {
    return combine(salesIn(window, taken.bills, archived), purchasesOf(window, decodeAll(*taken.purchases)));
}

} // namespace

VatAmounts VATCalculations::_calculateMonthlySales(const Window &window,
                                                   const std::vector<const kevra::Box *> &billBoxes,
                                                   const std::vector<ArchivedSale> &archived) {
    std::vector<std::shared_ptr<const kevra::DetachedValues>> boxes;
    for (const kevra::Box *box : billBoxes) boxes.push_back(box->detachedValues());
    return salesIn(window, boxes, archived);
}

VatAmounts VATCalculations::_calculateMonthlyPurchases(const Window &window) {
    return purchasesOf(window, decodeAll(*DB::purchases().detachedValues()));
}

VATReportData VATCalculations::getMonthlyVATReport(int year, int month, const kevra::Box *archive) {
    return reportOf(monthWindow(year, month), takeBoxes(archive), {});
}

VATReportData VATCalculations::getMonthlyVATReport(int year, int month, const ArchivedFigures &figures) {
    const Window window = monthWindow(year, month);
    return reportOf(window, takeBoxes(nullptr), figures.salesOfMonths(window.start.date(), window.start.date()));
}

QFuture<VATReportData> VATCalculations::loadMonthlyVATReport(int year, int month) {
    const QDate thisMonth = Clock::now().date();
    const bool archived = QDate(year, month, 1) < QDate(thisMonth.year(), thisMonth.month(), 1);
    const ArchivedFigures figures = ArchivedFigures::current();
    const Window window = monthWindow(year, month);
    // Figures that do not read send the report to the archive like figures that do not match.
    std::optional<std::vector<ArchivedSale>> fromFigures;
    if (archived && figures.isCurrent()) {
        try {
            fromFigures = figures.salesOfMonths(window.start.date(), window.start.date());
        } catch (...) {
        }
    }
    // Only taking the boxes' values happens here; decoding and summing them runs on a worker, also
    // over the archive, which is given back as soon as its values are taken.
    if (!archived || fromFigures) {
        try {
            return thenOnWorker(*QThreadPool::globalInstance(), kevra::readyFuture(takeBoxes(nullptr)),
                                [window, sales = fromFigures.value_or(std::vector<ArchivedSale>{})](const TakenBoxes &taken) {
                                    return reportOf(window, taken, sales);
                                });
        } catch (...) {
            kevra::Completion<VATReportData> failed;
            failed.fail(std::current_exception());
            return failed.future();
        }
    }
    return thenOnWorker(*QThreadPool::globalInstance(),
                        SalesArchiver::withArchive<TakenBoxes>([](kevra::Box *archive) { return takeBoxes(archive); }),
                        [window](const TakenBoxes &taken) { return reportOf(window, taken, {}); });
}

} // namespace tillora

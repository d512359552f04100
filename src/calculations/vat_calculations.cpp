#include "calculations/vat_calculations.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <QCoreApplication>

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

namespace tillora {

namespace {

// The values of a box whose creation day may fall in the window. A text with a zone designator
// can name a neighbouring day in local time, hence the day of slack on both sides; the exact
// test follows after decoding. Keys without a value are dropped.
std::vector<Value> candidates(const kevra::Box &box, const VATCalculations::Window &window) {
    const std::string lo = window.start.date().addDays(-1).toString(Qt::ISODate).toStdString();
    const std::string hi = window.end.date().toString(Qt::ISODate).toStdString();
    std::vector<Value> values = box.valuesWhere("createdAt", [&](const std::optional<Value> &created) {
        const auto day = storedCalendarDay(created);
        return !day || (*day >= lo && *day <= hi);
    });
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

VatAmounts VATCalculations::_calculateMonthlySales(const Window &window,
                                                   const std::vector<const kevra::Box *> &billBoxes,
                                                   const std::vector<ArchivedSale> &archived) {
    const qint64 start = window.start.toMSecsSinceEpoch();
    const qint64 end = window.end.toMSecsSinceEpoch();
    std::vector<Value> stored;
    for (const kevra::Box *box : billBoxes) {
        std::vector<Value> part = candidates(*box, window);
        stored.insert(stored.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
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

VatAmounts VATCalculations::_calculateMonthlyPurchases(const Window &window) {
    double amount = 0.0, vat = 0.0;
    for (const Value &stored : DB::purchases().values()) {
        if (stored.isNull()) continue;
        const Purchase p = Purchase::fromMap(record::asMap(stored, "purchase"));
        if (!window.contains(p.createdAt) || p.status != PurchaseStatus::received) continue;
        amount += p.subtotal;
        vat += p.taxAmount;
    }
    return {amount, vat, amount + vat};
}

VATReportData VATCalculations::getMonthlyVATReport(int year, int month, const kevra::Box *archive) {
    const Window window = monthWindow(year, month);
    std::vector<const kevra::Box *> boxes{&DB::bills()};
    if (archive) boxes.push_back(archive);
    const VatAmounts sales = _calculateMonthlySales(window, boxes);
    const VatAmounts purchases = _calculateMonthlyPurchases(window);
    return combine(sales, purchases);
}

VATReportData VATCalculations::getMonthlyVATReport(int year, int month, const ArchivedFigures &figures) {
    const Window window = monthWindow(year, month);
    const std::vector<ArchivedSale> archived = figures.salesOfMonths(window.start.date(), window.start.date());
    const VatAmounts sales = _calculateMonthlySales(window, {&DB::bills()}, archived);
    const VatAmounts purchases = _calculateMonthlyPurchases(window);
    return combine(sales, purchases);
}

QFuture<VATReportData> VATCalculations::loadMonthlyVATReport(int year, int month) {
    kevra::Completion<VATReportData> done;
    const QDate thisMonth = Clock::now().date();
    const bool archived = QDate(year, month, 1) < QDate(thisMonth.year(), thisMonth.month(), 1);
    const ArchivedFigures figures = ArchivedFigures::current();
    // Figures that do not read send the report to the archive like figures that do not match.
    std::optional<VATReportData> fromFigures;
    if (archived && figures.isCurrent()) {
        try {
            fromFigures = getMonthlyVATReport(year, month, figures);
        } catch (...) {
        }
    }
    if (!archived || fromFigures) {
        done.settleFrom([&] { return fromFigures ? *fromFigures : getMonthlyVATReport(year, month); });
        return done.future();
    }
    SalesArchiver::acquireArchive().then(
        QCoreApplication::instance(), [done, year, month](QFuture<kevra::BoxPtr> opened) {
            kevra::BoxPtr box;
            try {
                box = opened.result();
            } catch (...) {
                done.fail(std::current_exception()); // nothing acquired, nothing to release
                return;
            }
            auto report = std::make_shared<std::optional<VATReportData>>();
            std::exception_ptr error;
            try {
                *report = getMonthlyVATReport(year, month, box.get());
            } catch (...) {
                error = std::current_exception();
            }
            box.reset();
            SalesArchiver::releaseArchive().then(QCoreApplication::instance(),
                                                 [done, report, error](QFuture<void> released) {
                                                     const std::exception_ptr failure =
                                                         error ? error : kevra::exceptionOf(released);
                                                     if (failure)
                                                         done.fail(failure);
                                                     else
                                                         done.succeed(**report);
                                                 });
        });
    return done.future();
}

} // namespace tillora

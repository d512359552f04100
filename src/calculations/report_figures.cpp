#include "calculations/report_figures.h"

#include <functional>

#include <QCoreApplication>
#include <QThreadPool>
#include <QDebug>

#include "configs/main_db.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"
#include "utils/future_flow.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// A figure that cannot be read counts as its zero, and the first such failure is kept for the screen.
template <typename T>
T orZero(std::optional<QString> &failure, const char *what, T fallback, const std::function<T()> &read) {
    try {
        return read();
    } catch (...) {
        const QString text = readFailureText(QString::fromLatin1(what), readErrorOf(std::current_exception()));
        qDebug().noquote() << text;
        if (!failure) failure = text;
        return fallback;
    }
}

bool beforeThisMonth(const QDateTime &date) {
    const QDate today = Clock::now().date();
    return date.toLocalTime().date() < QDate(today.year(), today.month(), 1);
}

} // namespace

ReportFigures cachedReportFigures() {
    const ReportsDB reports = ReportsDB::current();
    ReportFigures f;
    std::optional<QString> &failure = f.failure;
    f.today = orZero<double>(failure, "today's sales", 0.0, [&] { return reports.getTodaysSales(); });
    f.thisWeek = orZero<double>(failure, "this week's sales", 0.0, [&] { return reports.getThisWeekSales(); });
    f.thisMonth = orZero<double>(failure, "this month's sales", 0.0, [&] { return reports.getThisMonthSales(); });
    f.lastMonth = orZero<double>(failure, "last month's sales", 0.0, [&] { return reports.getLastMonthSales(); });
    f.weeklySalesData = orZero<kevra::Map>(failure, "the daily sales", {}, [&] { return reports.getWeeklySalesData(); });
    const std::vector<double> zeros{0, 0, 0, 0};
    f.thisMonthWeeks = orZero<std::vector<double>>(failure, "this month's weekly sales", zeros,
                                                   [&] { return reports.getThisMonthWeeklySales(); });
    f.lastMonthWeeks = orZero<std::vector<double>>(failure, "last month's weekly sales", zeros,
                                                   [&] { return reports.getLastMonthWeeklySales(); });
    return f;
}

namespace {

// One object reads the bills (and the archived ones) once for every figure and the recent list.
RefreshedReports saveAll(ReportsDB &reports) {
    reports.saveCurrentMonthReport();
    reports.saveLastMonthSales();
    reports.saveLast7DaysSales();
    reports.saveMonthlyWeeklySales();
    RefreshedReports out;
    if (reports.failure()) out.failure = readFailureText(QStringLiteral("the sales figures"), *reports.failure());
    try {
        out.recent = reports.getRecentBills().valueOrThrow();
    } catch (...) {
        out.recentError = errorText(std::current_exception());
    }
    return out;
}

} // namespace

QFuture<RefreshedReports> refreshReportFigures() {
    const ArchivedFigures figures = ArchivedFigures::current();
    std::optional<StoreConfigs::WorkingHours> hours;
    try {
        hours = StoreConfigs::workingHours();
    } catch (const std::exception &) {
        // Hours that do not read fail the figures as they are formed, on this thread as before.
    }
    if (figures.isCurrent() && hours) {
        // The month figures kept beside the archive answer for earlier days without opening it, so
        // the bills are read and summed on a worker from a copy of the box, and only what the
        // reports box is to hold comes back here.
        struct Done {
            RefreshedReports reports;
            std::vector<std::pair<QString, kevra::Value>> writes;
        };
        QFuture<Done> summed = runOnWorker(*QThreadPool::globalInstance(), [bills = DB::bills().detachedValues(), hours = *hours, figures] {
            ReportsDB reports = ReportsDB::taken(bills, hours, &figures);
            Done d{saveAll(reports), {}};
            d.writes = reports.takeWrites();
            return d;
        });
        kevra::Completion<RefreshedReports> done;
        kevra::whenFinished(summed, QCoreApplication::instance(), [done](QFuture<Done> f) {
            done.settleFrom([&] {
                Done d = f.result();
                for (const auto &[key, value] : d.writes) DB::reports().put(key, value);
                return d.reports;
            });
        });
        return done.future();
    }
    // Without the archive the figures of this month still form; the earlier ones lack its bills,
    // and the user is told so.
    return SalesArchiver::withArchiveOrWhy<RefreshedReports>([](kevra::Box *archive, const std::optional<ReadError> &unopened) {
        ReportsDB reports = ReportsDB::current(archive);
        RefreshedReports out = saveAll(reports);
        if (unopened && !out.failure) out.failure = readFailureText(QStringLiteral("the archived sales"), *unopened);
        return out;
    });
}

QFuture<std::vector<BillModel>> billsForBusinessDay(const QDateTime &date) {
    if (!beforeThisMonth(date)) return kevra::readyFuture(ReportsDB::current().getBillsForDate(date).valueOrThrow());
    // The bills of an earlier month are in the archive: without it there is no answer.
    return SalesArchiver::withArchiveOrWhy<std::vector<BillModel>>(
        [date](kevra::Box *archive, const std::optional<ReadError> &unopened) {
            if (unopened) throw ReadFailure(*unopened);
            return ReportsDB::current(archive).getBillsForDate(date).valueOrThrow();
        });
}

QFuture<double> salesForDate(const QDateTime &date) {
    return attempt([&] { return ReportsDB::current().calculateSalesForDate(date); });
}

} // namespace tillora

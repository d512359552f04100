#include "calculations/report_figures.h"

#include <functional>

#include <QCoreApplication>
#include <QDebug>

#include "db/archived_figures.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"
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

// Runs work over the archive box (none when it could not be opened), then gives the archive back.
template <typename T>
QFuture<T> withArchive(std::function<T(kevra::Box *)> work) {
    kevra::Completion<T> done;
    QObject *uiThread = QCoreApplication::instance();
    QFuture<kevra::BoxPtr> opening = attempt([] { return SalesArchiver::acquireArchive(); });
    opening.then(uiThread, [done, work, uiThread](QFuture<kevra::BoxPtr> opened) {
        kevra::BoxPtr archive;
        if (const auto error = failureOf(opened))
            qDebug().noquote() << "Archive not opened for the reports:" << *error;
        else
            archive = opened.result();
        // The future finishes only once the archive has been given back.
        std::optional<T> value;
        std::exception_ptr workError;
        try {
            value = work(archive.get());
        } catch (...) {
            workError = std::current_exception();
        }
        auto settle = [done, value = std::move(value), workError] {
            if (workError)
                done.fail(workError);
            else
                done.succeed(*value);
        };
        if (!archive) {
            settle();
            return;
        }
        SalesArchiver::releaseArchive().then(uiThread, [settle](QFuture<void>) { settle(); });
    });
    return done.future();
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
    if (figures.isCurrent()) {
        // The month figures kept beside the archive answer for earlier days without opening it.
        ReportsDB reports = ReportsDB::current(nullptr, &figures);
        return kevra::readyFuture(saveAll(reports));
    }
    return withArchive<RefreshedReports>([](kevra::Box *archive) {
        ReportsDB reports = ReportsDB::current(archive);
        return saveAll(reports);
    });
}

QFuture<std::vector<BillModel>> billsForBusinessDay(const QDateTime &date) {
    if (!beforeThisMonth(date)) return kevra::readyFuture(ReportsDB::current().getBillsForDate(date).valueOrThrow());
    return withArchive<std::vector<BillModel>>(
        [date](kevra::Box *archive) { return ReportsDB::current(archive).getBillsForDate(date).valueOrThrow(); });
}

QFuture<double> salesForDate(const QDateTime &date) {
    return attempt([&] { return ReportsDB::current().calculateSalesForDate(date); });
}

} // namespace tillora

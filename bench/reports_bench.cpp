// Times the sales overview over a busy month and the monthly archive run.
//
//   reports_bench [--runs R] [--bills N] [--archived M] [--overview-only 1] [--figures 0]
//
// Defaults: 10,000 bills in the bills box, 100,000 in the archive, R = 3 (the median is printed).
// The overview is every figure the sales overview computes when it opens, on one ReportsDB given
// the month figures kept beside the archive (or, with --figures 0, the archive box, opening and
// closing that box included).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench_bills.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "kevra/future.h"
#include "models/bill_model.h"
#include "utils/clock.h"

using namespace tillora;
using namespace tillora::bench;

namespace {

void closeAllBoxes() {
    for (const BoxSlot &s : boxSlots()) kevra::await(s.variable->get().close());
    DB::resetForTesting();
}

// The first start of a month over a bills box of `count` bills of the month before: the boxes
// opened from their files as at a start, then the archive run. Nothing is archived yet.
void firstStart(int count) {
    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    const QDateTime now(QDate(2026, 12, 1), QTime(9, 0));
    const QDateTime lastMonth(QDate(2026, 11, 1), QTime(0, 0));
    std::printf("first start: preparing %d bills of the month before...\n", count);
    kevra::await(openAllBoxes(engine));
    fill(DB::bills(), count, lastMonth, lastMonth.addMonths(1), 0, {.customers = false, .discounts = false});
    closeAllBoxes();

    const auto start = Steady::now();
    kevra::await(openAllBoxes(engine));
    const double opened = msSince(start);
    Clock::setFixed(now);
    const auto runStart = Steady::now();
    kevra::await(SalesArchiver::archiveOldSales());
    const double run = msSince(runStart);
    Clock::reset();
    std::printf("first start over %d bills to archive: boxes opened in %.1f ms, archive run %.1f ms (target 3000)%s\n",
                count, opened, run, DB::bills().length() ? "  [bills left behind]" : "");
    closeAllBoxes();
    DB::setEngine(nullptr);
}

} // namespace

int main(int argc, char **argv) {
    tillora::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    int runs = 3, billCount = 10000, archivedCount = 100000, firstStartCount = 100000;
    bool overviewOnly = false, fromFigures = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bills")) billCount = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--archived")) archivedCount = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--overview-only")) overviewOnly = std::atoi(argv[i + 1]) != 0;
        else if (!std::strcmp(argv[i], "--figures")) fromFigures = std::atoi(argv[i + 1]) != 0;
        else if (!std::strcmp(argv[i], "--first-start")) firstStartCount = std::atoi(argv[i + 1]);
    }
    if (firstStartCount > 0 && !overviewOnly) firstStart(firstStartCount);

    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    // Late in a month: this month in the bills box, the ten months before it in the archive.
    const QDateTime now(QDate(2025, 3, 28), QTime(15, 0));
    const QDateTime monthStart(QDate(2025, 3, 1), QTime(0, 0));
    std::printf("preparing %d bills and %d archived bills...\n", billCount, archivedCount);
    fill(DB::bills(), billCount, monthStart, now, 0, {.customers = false, .discounts = false});
    {
        kevra::BoxPtr archive = kevra::await(SalesArchiver::acquireArchive());
        fill(*archive, archivedCount, monthStart.addMonths(-10), monthStart, billCount,
             {.customers = false, .discounts = false});
        // As the archive run leaves it: each month's figures beside the archive.
        const ArchivedFigures::Formed formed = ArchivedFigures::form(*archive, std::nullopt);
        kevra::await(SalesArchiver::releaseArchive());
        ArchivedFigures::current().write(formed);
    }
    Clock::setFixed(now);

    std::vector<double> overview, open, figures, close;
    std::vector<std::vector<double>> steps(5);
    const char *stepNames[] = {"current month", "last month", "7 days", "week buckets", "recent"};
    double check = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = Steady::now();
        // The overview reads the month figures while they match the archive, the archive otherwise.
        const ArchivedFigures archivedFigures = ArchivedFigures::current();
        const bool useFigures = fromFigures && archivedFigures.isCurrent();
        kevra::BoxPtr archive = useFigures ? nullptr : kevra::await(SalesArchiver::acquireArchive());
        const double opened = msSince(start);
        ReportsDB reports(DB::reports(), DB::bills(), archive.get(), useFigures ? &archivedFigures : nullptr);
        const std::function<double()> calls[] = {
            [&] { return reports.saveCurrentMonthReport().value("this_month").toDouble(); },
            [&] { return reports.saveLastMonthSales(); },
            [&] { return static_cast<double>(reports.saveLast7DaysSales().size()); },
            [&] { return static_cast<double>(reports.saveMonthlyWeeklySales().size()); },
            [&] { return static_cast<double>(reports.getRecentBills().size()); },
        };
        for (size_t i = 0; i < 5; ++i) {
            const auto stepStart = Steady::now();
            check += calls[i]();
            steps[i].push_back(msSince(stepStart));
        }
        const double computed = msSince(start) - opened;
        const auto closeStart = Steady::now();
        if (archive) kevra::await(SalesArchiver::releaseArchive());
        close.push_back(msSince(closeStart));
        overview.push_back(msSince(start));
        open.push_back(opened);
        figures.push_back(computed);
    }
    std::printf("%s\n", fromFigures ? "earlier months from the figures beside the archive" : "earlier months from the archive box");
    std::printf("overview (%d bills, archive of %d): %.1f ms median of %d (min %.1f, max %.1f, first %.1f)  [open archive %.1f ms, figures %.1f ms, close %.1f ms]  (check %.2f)\n",
                billCount, archivedCount, median(overview), runs, *std::min_element(overview.begin(), overview.end()),
                *std::max_element(overview.begin(), overview.end()), overview.front(), median(open), median(figures),
                median(close), check);
    for (size_t i = 0; i < 5; ++i) std::printf("  %-14s %.1f ms\n", stepNames[i], median(steps[i]));

    if (overviewOnly) {
        Clock::reset();
        DB::setEngine(nullptr);
        return 0;
    }

    // The start-up run of a new month moving a month of bills; the archive already holds the rest.
    std::vector<double> archiving;
    for (int r = 0; r < runs; ++r) {
        Clock::reset();
        kevra::await(DB::bills().clear());
        const QDateTime runMonth = monthStart.addMonths(1 + r);
        fill(DB::bills(), billCount, runMonth.addMonths(-1), runMonth, 1000000 * (r + 1),
             {.customers = false, .discounts = false});
        kevra::await(DB::main().put("lastArchivedMonth", Value("2000-1")));
        Clock::setFixed(runMonth.addSecs(9 * 3600));
        const auto start = Steady::now();
        kevra::await(SalesArchiver::archiveOldSales());
        archiving.push_back(msSince(start));
        if (DB::bills().length() != 0) std::printf("archive run left %zu bills\n", DB::bills().length());
    }
    std::printf("archiveOldSales of %d bills: %.1f ms median of %d\n", billCount, median(archiving), runs);

    Clock::reset();
    DB::setEngine(nullptr);
    return 0;
}

// Times the VAT report of last month after the monthly archive moved it and kept its figures.
//
//   vat_report_bench [--runs R]
//
// The archive holds 100,000 bills over ten months, 10,000 of them last month; the bills box holds
// 10,000 bills of this month; 1,000 purchases were made last month. Timed: loadMonthlyVATReport
// for last month with the archive closed (its opening and closing included) and with the archive
// already open, as the report page holds it, and with the figures stale so the archive is read
// (median of R, default 3). Each row also prints the UI thread's longest block over its runs.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_bills.h"
#include "calculations/vat_calculations.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/purchase_db.h"
#include "db/sales_archiver.h"
#include "kevra/box/kevra_impl.h"
#include "ui_block_probe.h"

using namespace tillora;
using namespace tillora::bench;

int main(int argc, char **argv) {
    cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);

    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    const QDateTime now(QDate(2025, 3, 28), QTime(15, 0));
    const QDateTime thisMonth(QDate(2025, 3, 1), QTime(0, 0));
    const QDateTime lastMonth = thisMonth.addMonths(-1);
    std::printf("preparing 10,000 bills, 100,000 archived bills and 1,000 purchases...\n");
    fill(DB::bills(), 10000, thisMonth, now, 0);
    {
        kevra::BoxPtr archive = kevra::await(SalesArchiver::acquireArchive());
        fill(*archive, 90000, thisMonth.addMonths(-10), lastMonth, 10000);
        fill(*archive, 10000, lastMonth, thisMonth, 100000);
        // The monthly run keeps each month's figures beside the archive, stamped once it is closed.
        const ArchivedFigures::Formed formed = ArchivedFigures::form(*archive, std::nullopt);
        archive.reset();
        kevra::await(SalesArchiver::releaseArchive());
        ArchivedFigures::current().write(formed);
    }
    {
        kevra::Map chunk;
        for (int i = 0; i < 1000; ++i) {
            ScopedFixedClock at(lastMonth.addSecs(i * 2400));
            Purchase p = Purchase::create({PurchaseItem::create("P1", "Flour", 1 + i % 4, 3.5)}, "", "PO", 5, "V1", "Acme");
            if (i % 4 != 0) p = p.copyWith([](Purchase &x) { x.status = PurchaseStatus::received; });
            chunk.append(Value(p.id), Value(p.toMap()));
        }
        kevra::await(DB::purchases().putAll(chunk));
    }
    Clock::setFixed(now);

    UiBlockProbe probe;
    double check = 0;
    // The report's time per run and the longest block of the UI thread over all runs.
    const auto timeRuns = [&](std::vector<double> &times) {
        probe.start();
        for (int r = 0; r < runs; ++r) {
            const auto start = Steady::now();
            check += kevra::await(VATCalculations::loadMonthlyVATReport(2025, 2)).netVat;
            times.push_back(msSince(start));
        }
        return probe.stop();
    };
    std::vector<double> times;
    const double timesBlock = timeRuns(times);
    // The page holds the archive while it is shown, so a month picked there finds it open.
    kevra::BoxPtr held = kevra::await(SalesArchiver::acquireArchive());
    std::vector<double> picked;
    const double pickedBlock = timeRuns(picked);
    held.reset();
    kevra::await(SalesArchiver::releaseArchive());
    // Figures that no longer match: the report reads the archive itself.
    QFile::remove(QDir(ArchivedFigures::current().folder()).filePath("stamp"));
    std::vector<double> stale;
    const double staleBlock = timeRuns(stale);
    std::printf("VAT report of an archived month (10,000 of 100,000 archived bills, 1,000 purchases):\n"
                "  archive closed (opened and closed by the report): %.1f ms median of %d (min %.1f), UI block %.1f ms\n"
                "  archive held open, as the page holds it:           %.1f ms median of %d (min %.1f), UI block %.1f ms  target < 150 ms\n"
                "  figures stale, archive read instead:               %.1f ms median of %d (min %.1f), UI block %.1f ms\n"
                "  UI block target < 50 ms: %s\n"
                "  (check %.2f)\n",
                median(times), runs, *std::min_element(times.begin(), times.end()), timesBlock, median(picked), runs,
                *std::min_element(picked.begin(), picked.end()), pickedBlock, median(stale), runs,
                *std::min_element(stale.begin(), stale.end()), staleBlock,
                std::max({timesBlock, pickedBlock, staleBlock}) < 50 ? "PASS" : "MISS", check);
    Clock::reset();
    DB::setEngine(nullptr);
    return 0;
}

// Times the sales overview over a busy month and the monthly archive run.
//
//   reports_bench [--runs R] [--bills N] [--archived M] [--overview-only 1] [--figures 0] [--first-start F]
//
// Defaults: 10,000 bills in the bills box, 100,000 in the archive, R = 3 (the median is printed).
// First, the first start of a month over F = 100,000 bills of the month before (0 skips it): the
// archive run in this process, and the program itself from its launch to its first painted window
// and to its sign-in screen, with the longest block of its UI thread in between (as the program
// reports it under TILLORA_PROBE_UI_BLOCKS); for the run in this process, the event that took longest.
// The overview is every figure the sales overview computes when it opens, on one ReportsDB given
// the month figures kept beside the archive (or, with --figures 0, the archive box, opening and
// closing that box included). Then the refresh the Reports tab runs (refreshReportFigures), to its
// figures in the reports box. Beside the in-process steps, the UI thread's longest block
// (UiBlockProbe, target under 50 ms).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_bills.h"
#include "calculations/report_figures.h"
#include "timed_events.h"
#include "ui_block_probe.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "kevra/box/kevra_impl.h"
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

// Box files in `folder` whose bills box holds `count` bills of the month before `monthStart`.
void prepareFirstStart(const QString &folder, int count, const QDateTime &monthStart) {
    kevra::KevraImpl engine;
    engine.init(folder);
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));
    fill(DB::bills(), count, monthStart.addMonths(-1), monthStart, 0, {.customers = false, .discounts = false});
    closeAllBoxes();
    DB::setEngine(nullptr);
}

// The archive run of a first start over `count` bills of the month before, in this process: the
// boxes opened from their files as at a start, then the run. Nothing is archived yet.
using TimedCoreApplication = TimedEvents<QCoreApplication>;

void firstStartInProcess(TimedCoreApplication &app, int count) {
    QTemporaryDir dir;
    const QDateTime monthStart(QDate(2026, 12, 1), QTime(0, 0));
    prepareFirstStart(dir.path(), count, monthStart);
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    UiBlockProbe probe;
    probe.start();
    const auto start = Steady::now();
    kevra::await(openAllBoxes(engine));
    const double opened = msSince(start);
    const double openBlock = probe.stop();
    Clock::setFixed(monthStart.addSecs(9 * 3600));
    probe.start();
    (void)app.takeLongest();
    const auto runStart = Steady::now();
    kevra::await(SalesArchiver::archiveOldSales());
    const double run = msSince(runStart);
    const double runBlock = probe.stop();
    const TimedCoreApplication::Longest longest = app.takeLongest();
    Clock::reset();
    std::printf("first start over %d bills to archive, in process: boxes opened in %.1f ms, archive run %.1f ms (target 3000)%s\n",
                count, opened, run, DB::bills().length() ? "  [bills left behind]" : "");
    std::printf("  UI thread longest block: opening the boxes %.1f ms, the archive run %.1f ms (target under 50 ms: %s);"
                " the run's longest event %.1f ms (%s)\n",
                openBlock, runBlock, std::max(openBlock, runBlock) < 50 ? "met" : "missed", longest.ms,
                qPrintable(longest.what));
    closeAllBoxes();
    DB::setEngine(nullptr);
}

// The program itself started over a bills box of `count` bills of last month: the time from the
// launch to its first painted window (target 1 s), its archive run (target 3 s) and the sign-in
// screen, each as the program announces them.
void firstStartOfTheProgram(int count) {
    QTemporaryDir home;
    const QDate today = QDate::currentDate();
    prepareFirstStart(QDir(home.path()).filePath("Documents"), count, QDate(today.year(), today.month(), 1).startOfDay());
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(QDir(home.path()).filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config"));
    env.insert("XDG_DATA_HOME", QDir(home.path()).filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", QDir(home.path()).filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TILLORA_EXIT_AFTER_START", "1");
    env.insert("TILLORA_PROBE_UI_BLOCKS", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    const auto launched = Steady::now();
    p.start(TILLORA_BINARY, QStringList());
    double firstPaint = -1, signIn = -1, block = -1;
    QByteArray painted, archiveLine, blockLine;
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        if (!p.canReadLine() && !p.waitForReadyRead(60000)) break;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line.startsWith("tillora: first paint") && firstPaint < 0) {
                firstPaint = msSince(launched);
                painted = line.mid(21);
            } else if (line.startsWith("tillora: archive run")) {
                archiveLine = line.mid(9);
            } else if (line.startsWith("tillora: UI thread longest block ")) {
                // "tillora: UI thread longest block 12.3 ms, ended ..."
                blockLine = line.mid(33);
                block = blockLine.left(blockLine.indexOf(' ')).toDouble();
            } else if (line.startsWith("tillora: showing")) {
                signIn = msSince(launched);
            }
        }
    }
    p.waitForFinished(60000);
    std::printf("first start of the program over %d bills to archive: first painted window %.0f ms after launch (target 1000; %s),"
                " %s (target 3000), sign-in screen at %.0f ms\n",
                count, firstPaint, painted.constData(), archiveLine.constData(), signIn);
    std::printf("  UI thread longest block from launch to sign-in: %s (target under 50 ms: %s)\n", blockLine.constData(),
                block >= 0 && block < 50 ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv) {
    tillora::cacheLocalTimeZone();
    TimedCoreApplication app(argc, argv);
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
    if (firstStartCount > 0 && !overviewOnly) {
        firstStartInProcess(app, firstStartCount);
        firstStartOfTheProgram(firstStartCount);
    }

    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    // Late in a month: this month in the bills box, the ten months before it in the archive.
    const QDateTime now(QDate(2025, 3, 28), QTime(15, 0));
    const QDateTime monthStart(QDate(2025, 3, 1), QTime(0, 0));
    fillMonthAndArchive(monthStart, now, billCount, archivedCount, {.customers = false, .discounts = false});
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
        ReportsDB reports = ReportsDB::current(archive.get(), useFigures ? &archivedFigures : nullptr);
        const std::function<double()> calls[] = {
            [&] { return reports.saveCurrentMonthReport().value("this_month").toDouble(); },
            [&] { return reports.saveLastMonthSales(); },
            [&] { return static_cast<double>(reports.saveLast7DaysSales().size()); },
            [&] { return static_cast<double>(reports.saveMonthlyWeeklySales().size()); },
            [&] { return static_cast<double>(reports.getRecentBills().valueOrThrow().size()); },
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

    {
        // As the Reports tab asks for it: the figures refreshed into the reports box.
        std::vector<double> refresh, blocks;
        UiBlockProbe probe;
        for (int r = 0; r < runs; ++r) {
            probe.start();
            const auto start = Steady::now();
            const RefreshedReports done = kevra::await(refreshReportFigures());
            refresh.push_back(msSince(start));
            blocks.push_back(probe.stop());
            check += double(done.recent.size());
        }
        const double worstBlock = *std::max_element(blocks.begin(), blocks.end());
        std::printf("refreshReportFigures (%d bills): %.1f ms median of %d (max %.1f); UI thread longest block %.1f ms (target under 50 ms: %s)\n",
                    billCount, median(refresh), runs, *std::max_element(refresh.begin(), refresh.end()), worstBlock,
                    worstBlock < 50 ? "met" : "missed");
    }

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

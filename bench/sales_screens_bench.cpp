// sales_screens_bench: the Sales and Reports tabs over 10,000 bills this month and 100,000 in the archive.
//  - sales open: a new Sales tab to its first painted page;
//  - page turn: "next page" to the repainted table;
//  - archived month: a month of the archive chosen to its painted first page;
//  - reports open: a new Reports tab to its painted charts (figures refreshed).
// Plain steady_clock timing; prints median and worst. Targets: 100 ms, 16 ms, 300 ms, 200 ms.
// Beside each, the UI thread's longest block while it ran (UiBlockProbe; target under 50 ms).
//
//   sales_screens_bench [--runs R] [--bills N] [--archived M]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controllers/app_context.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/sales_archiver.h"
#include "bench_bills.h"
#include "bench_window.h"
#include "closed_boxes.h"
#include "event_timer.h"
#include "first_screens.h"
#include "ui_block_probe.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "models/bill_model.h"
#include "screens/reports/sales_reports.h"
#include "screens/sales/sales_index.h"
#include "utils/clock.h"

using namespace tillora;
using Steady = std::chrono::steady_clock;
using tillora::bench::fillMonthAndArchive;

namespace {

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts paints of widgets below a root.
class PaintWatch : public QObject {
public:
    QWidget *root = nullptr;
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && root) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && (w == root || root->isAncestorOf(w))) painted = true;
        }
        return false;
    }
};

// Runs the event loop until ready, sleeping while no event is due as the application's loop does:
// a loop that spins takes a core from the workers it waits for. The timer only bounds each sleep.
template <typename Ready>
void waitUntil(Ready ready) {
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    QTimer wake;
    wake.start(5);
    while (!ready() && Steady::now() < deadline) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void report(const char *what, std::vector<double> v, double target) {
    std::sort(v.begin(), v.end());
    std::printf("%-28s median %8.2f ms   worst %8.2f ms   (%zu runs", what, v[v.size() / 2], v.back(), v.size());
    if (target > 0) std::printf(", target %.0f ms: %s", target, v.back() < target ? "met" : "missed");
    std::printf(")\n");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tillora::cacheLocalTimeZone();
    bench::TimedApplication app(argc, argv);
    int runs = 5, billCount = 10000, archivedCount = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bills")) billCount = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--archived")) archivedCount = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    const QDateTime now(QDate(2025, 3, 28), QTime(15, 0));
    const QDateTime monthStart(QDate(2025, 3, 1), QTime(0, 0));
    fillMonthAndArchive(monthStart, now, billCount, archivedCount, {.discounts = false, .kinds = true});
    // As at a start of the program: the boxes are read from their files, not from the writes.
    bench::closeAllBoxes();
    kevra::await(openAllBoxes(engine));
    Clock::setFixed(now);

    bench::BenchWindow shown;
    RootNavigator *navigator = shown.navigator;
    if (!shown.exposed) return 1;

    PaintWatch watch;
    app.installEventFilter(&watch);
    // The program's sign-in screen and its counter come before its other tabs.
    bench::showFirstScreens(*navigator);
    std::vector<double> open, turn, archivedMonth, reports;
    // Where the Reports tab's time goes: the page made (its figures refreshed on the way), its
    // refresh shown, and painted.
    std::vector<double> reportsMade, reportsReady;
    // The UI thread's longest block while opening each tab (its list or charts shown) and the month.
    std::vector<double> salesBlock, monthBlock, reportsBlock;
    bench::UiBlockProbe probe;
    for (int r = 0; r < runs; ++r) {
        watch.painted = false;
        (void)app.takeLongest();
        probe.start();
        auto start = Steady::now();
        auto *sales = new SalesIndex;
        const double made = ms(Steady::now() - start);
        watch.root = sales;
        navigator->replaceAll(sales);
        const double replaced = ms(Steady::now() - start);
        waitUntil([&] { return !sales->isLoading(); });
        watch.painted = false;
        waitUntil([&] { return watch.painted; });
        open.push_back(ms(Steady::now() - start));
        salesBlock.push_back(probe.stop());
        // Where the Sales tab's longest block fell: the page made, put in place, or an event after.
        const bench::TimedApplication::Longest longest = app.takeLongest();
        std::printf("  run %2d Sales tab block %6.2f ms ending at %6.2f ms; page made by %5.2f, in place by %5.2f;"
                    " longest event %6.2f ms: %s\n",
                    r + 1, salesBlock.back(), probe.worstEndedAt(), made, replaced, longest.ms, qPrintable(longest.what));

        watch.painted = false;
        start = Steady::now();
        sales->nextPage()->click();
        waitUntil([&] { return watch.painted; });
        turn.push_back(ms(Steady::now() - start));

        (void)app.takeLongest();
        probe.start();
        start = Steady::now();
        sales->setSelectedMonth(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        waitUntil([&] { return !sales->isLoading(); });
        watch.painted = false;
        waitUntil([&] { return watch.painted; });
        archivedMonth.push_back(ms(Steady::now() - start));
        monthBlock.push_back(probe.stop());
        const bench::TimedApplication::Longest longestOfMonth = app.takeLongest();
        std::printf("  run %2d archived month block %6.2f ms ending at %6.2f ms; shown by %6.2f; longest event %6.2f ms: %s\n",
                    r + 1, monthBlock.back(), probe.worstEndedAt(), archivedMonth.back(), longestOfMonth.ms,
                    qPrintable(longestOfMonth.what));

        watch.painted = false;
        (void)app.takeLongest();
        probe.start();
        start = Steady::now();
        auto *overview = new SalesReports;
        reportsMade.push_back(ms(Steady::now() - start));
        watch.root = overview;
        navigator->replaceAll(overview);
        waitUntil([&] { return overview->isReady(); });
        reportsReady.push_back(ms(Steady::now() - start));
        watch.painted = false;
        waitUntil([&] { return watch.painted; });
        reports.push_back(ms(Steady::now() - start));
        reportsBlock.push_back(probe.stop());
        const bench::TimedApplication::Longest longestOfReports = app.takeLongest();
        std::printf("  run %2d Reports tab block %6.2f ms ending at %6.2f ms; refresh shown by %6.2f; longest event %6.2f ms: %s\n",
                    r + 1, reportsBlock.back(), probe.worstEndedAt(), reportsReady.back(), longestOfReports.ms,
                    qPrintable(longestOfReports.what));
        watch.root = nullptr;
        navigator->replaceAll(new QWidget);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    report("Sales tab to first page", open, 100);
    report("page turn", turn, 16);
    report("archived month", archivedMonth, 300);
    report("Reports tab to charts", reports, 200);
    report("  page made", reportsMade, 0);
    report("  refresh shown", reportsReady, 0);
    report("UI block: Sales tab", salesBlock, 50);
    report("UI block: archived month", monthBlock, 50);
    report("UI block: Reports tab", reportsBlock, 50);
    Clock::reset();
    AppContext::instance().reset();
    DB::setEngine(nullptr);
    return 0;
}

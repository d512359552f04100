// products_bench: the Products tab over a catalogue of 50,000 products, and the spreadsheet import.
//  - enter: from building the tab to its first painted grid (target under 300 ms);
//  - search: one keystroke in the search to the repainted grid (target under 16 ms);
//  - import: a 10,000-row, 11-column workbook written by openpyxl, read, mapped, stored and taken
//    into the shared catalogue, against openpyxl only reading it (load_workbook(read_only=True),
//    every row) in the same run (target: ours at least 2x faster);
//  - write: one product stored to the catalogue's change signal (target under 16 ms);
//  - the UI thread's longest block (UiBlockProbe) during the catalogue read, entering the tab, the
//    keystrokes and the writes (target under 50 ms);
//  - the program itself started over the catalogue: from its launch to its first painted window
//    (target under 500 ms) and to the sign-in screen, as the program announces them, and its UI
//    thread's longest block in between (TILLORA_PROBE_UI_BLOCKS; target under 50 ms).
// Plain steady_clock timing; prints median and worst.
//
//   products_bench [--products N] [--launch-only 1] [--writes-only 1]
//   (default 50,000; the second only starts the program; the third enters the tab once and times the
//   writes alone, for a profile of them)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "bench_window.h"
#include "closed_boxes.h"
#include "event_timer.h"
#include "first_screens.h"
#include "ui_block_probe.h"
#include "controllers/app_context.h"
#include "controllers/product_catalogue.h"
#include "controllers/product_import.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/product_db.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "models/product.h"
#include "screens/products/products.h"
#include "utils/clock.h"

using namespace tillora;
using Clock_ = std::chrono::steady_clock;

namespace {

int kProducts = 50000;
constexpr int kImportRows = 10000;

double ms(Clock_::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes a paint of one widget.
class PaintWatch : public QObject {
public:
    QWidget *target = nullptr;
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched == target) painted = true;
        return false;
    }
};

void waitForPaint(PaintWatch &watch) {
    const auto deadline = Clock_::now() + std::chrono::seconds(5);
    while (!watch.painted && Clock_::now() < deadline) QCoreApplication::processEvents();
}

void reportBlock(const char *what, double worst, double target) {
    std::printf("%-48s %8.2f ms   (target under %.0f ms: %s)\n", what, worst, target, worst < target ? "met" : "missed");
}

void report(const char *what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-48s median %8.2f ms   worst %8.2f ms   (%zu runs)\n", what, v[v.size() / 2], v.back(), v.size());
}

double runPython(const QString &script, const QStringList &args) {
    QProcess python;
    const auto t0 = Clock_::now();
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    python.waitForFinished(600000);
    const double took = ms(Clock_::now() - t0);
    if (python.exitCode() != 0) std::fprintf(stderr, "python: %s\n", python.readAllStandardError().constData());
    const QByteArray out = python.readAllStandardOutput().trimmed();
    return out.isEmpty() ? took : out.toDouble();
}

// The program started over the box files of `home`/Documents, to its sign-in screen.
void firstStartOfTheProgram(const QString &home) {
    QDir(home).mkpath("runtime");
    QFile::setPermissions(QDir(home).filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath(".config"));
    env.insert("XDG_DATA_HOME", QDir(home).filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", QDir(home).filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TILLORA_EXIT_AFTER_START", "1");
    env.insert("TILLORA_PROBE_UI_BLOCKS", "1");
    std::vector<double> paints, signIns, blocks;
    QByteArray painted, worstBlock;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        p.setProcessEnvironment(env);
        const auto launched = Clock_::now();
        p.start(QStringLiteral(TILLORA_BINARY), QStringList());
        double firstPaint = -1, signIn = -1;
        while (p.state() != QProcess::NotRunning || p.canReadLine()) {
            if (!p.canReadLine() && !p.waitForReadyRead(60000)) break;
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line.startsWith("tillora: first paint") && firstPaint < 0) {
                    firstPaint = ms(Clock_::now() - launched);
                    painted = line.mid(21);
                } else if (line.startsWith("tillora: UI thread longest block ")) {
                    // "tillora: UI thread longest block 12.3 ms, ended ..."
                    const QByteArray rest = line.mid(33);
                    const double block = rest.left(rest.indexOf(' ')).toDouble();
                    if (blocks.empty() || block > *std::max_element(blocks.begin(), blocks.end())) worstBlock = rest;
                    blocks.push_back(block);
                } else if (line.startsWith("tillora: showing")) {
                    signIn = ms(Clock_::now() - launched);
                }
            }
        }
        p.waitForFinished(60000);
        paints.push_back(firstPaint);
        signIns.push_back(signIn);
    }
    report("program: launch to first painted window", paints);
    std::printf("%-48s %s (target under 500 ms)\n", "  first painted", painted.constData());
    report("program: launch to the sign-in screen", signIns);
    if (blocks.empty()) blocks.push_back(-1);
    QByteArray each;
    for (double block : blocks) each += QByteArray::number(block, 'f', 1) + ' ';
    std::printf("%-48s %sms\n", "  each run's block", each.constData());
    std::printf("%-48s %s\n", "  worst run's block", worstBlock.constData());
    reportBlock("  UI thread longest block, launch to sign-in", *std::max_element(blocks.begin(), blocks.end()), 50);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);
    bool launchOnly = false, writesOnly = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--products")) kProducts = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--launch-only")) launchOnly = std::atoi(argv[i + 1]) != 0;
        if (!std::strcmp(argv[i], "--writes-only")) writesOnly = std::atoi(argv[i + 1]) != 0;
    }
    std::printf("%d products\n", kProducts);
    // As the application does at its start.
    cacheLocalTimeZone();
    // The box files where the program finds them under this home.
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("Documents"));
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    kevra::KevraImpl engine;
    engine.init(folder);
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    {
        std::vector<std::pair<kevra::Key, kevra::Value>> entries;
        entries.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            Product p = Product::create(QStringLiteral("Product %1 %2").arg(i).arg(i % 7 ? "rice" : "milk"),
                                        QStringLiteral("4%1").arg(i, 11, 10, QLatin1Char('0')), 1.0 + i % 50, 0.5,
                                        QStringLiteral("c%1").arg(i % 40), 10, QString());
            p.createdAt = p.createdAt.addSecs(-i);
            entries.emplace_back(kevra::Key(p.id), p.toMap());
        }
        kevra::await(DB::products().putAll(entries));
    }
    // As at a start of the application: the catalogue comes from the file, not from the writes.
    bench::closeAllBoxes();
    if (!writesOnly) firstStartOfTheProgram(home.path());
    if (launchOnly) {
        DB::setEngine(nullptr);
        return 0;
    }
    kevra::await(openAllBoxes(engine));

    bench::BenchWindow shown;
    RootNavigator *navigator = shown.navigator;

    PaintWatch watch;
    app.installEventFilter(&watch);

    // The application starts this read while the sign-in screen is up; time it on its own.
    bench::UiBlockProbe probe;
    {
        const auto t0 = Clock_::now();
        probe.start();
        ProductCatalogue::shared().start();
        // As behind the sign-in screen: the event loop turns until the read is in.
        while (!ProductCatalogue::shared().isLoaded() && Clock_::now() - t0 < std::chrono::seconds(60))
            QCoreApplication::processEvents();
        const double blocked = probe.stop();
        std::printf("%-48s %8.2f ms\n", "catalogue read from the file (at sign-in)", ms(Clock_::now() - t0));
        reportBlock("  UI thread longest block during it", blocked, 50);
    }

    // The sign-in screen and the counter come before the Products tab in the program.
    bench::showFirstScreens(*navigator);
    std::vector<double> enters;
    double enterBlock = 0;
    Products *page = nullptr;
    for (int run = 0; run < (writesOnly ? 1 : 7); ++run) {
        (void)app.takeLongest();
        probe.start();
        const auto t0 = Clock_::now();
        page = new Products;
        const double made = ms(Clock_::now() - t0);
        watch.target = page->grid()->viewport();
        watch.painted = false;
        navigator->replaceAll(page);
        const double replaced = ms(Clock_::now() - t0);
        waitForPaint(watch);
        enters.push_back(ms(Clock_::now() - t0));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // The page replaced goes as it would in the application's event loop, which this is not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double blocked = probe.stop();
        enterBlock = std::max(enterBlock, blocked);
        const bench::TimedApplication::Longest longest = app.takeLongest();
        std::printf("    enter %d block %6.2f ms ending at %6.2f ms; page made by %5.2f, in place by %5.2f; longest event %6.2f ms: %s\n",
                    run + 1, blocked, probe.worstEndedAt(), made, replaced, longest.ms, qPrintable(longest.what));
    }
    report("enter: tab built to first painted grid", enters);
    reportBlock("  UI thread longest block entering the tab", enterBlock, 50);

    QLineEdit *search = page->searchField();
    std::vector<double> keys;
    const char *queries[] = {"milk", "product 4999", "rice 12", "400000049", "zzz"};
    probe.start();
    for (int round = 0; round < (writesOnly ? 0 : 3); ++round)
        for (const char *q : queries) {
            search->clear();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            for (const char *c = q; *c; ++c) {
                watch.target = page->grid()->viewport();
                watch.painted = false;
                const auto t0 = Clock_::now();
                QTest::keyClick(search, *c);
                waitForPaint(watch);
                keys.push_back(ms(Clock_::now() - t0));
            }
        }
    if (!keys.empty()) {
        report("search: keystroke to repainted grid", keys);
        reportBlock("  UI thread longest block over the keystrokes", probe.stop(), 50);
    }
    search->clear();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    {
        // One product edited and stored, as the product form does, to the catalogue's new snapshot.
        int heard = 0;
        const QMetaObject::Connection c = QObject::connect(&ProductCatalogue::shared(), &ProductCatalogue::changed, [&] { ++heard; });
        std::vector<Product> some;
        {
            const auto all = ProductCatalogue::shared().snapshot();
            for (int r = 0; r < std::min(20, all->size()); ++r) some.push_back(all->at(r * (all->size() / 20)));
        }
        std::vector<double> writes;
        probe.start();
        for (size_t i = 0; i < some.size(); ++i) {
            Product p = some[i];
            p.price += 1.0;
            const int before = heard;
            (void)app.takeLongest();
            const auto t0 = Clock_::now();
            DB::products().put(kevra::Key(p.id), p.toMap());
            const double put = ms(Clock_::now() - t0);
            const auto deadline = t0 + std::chrono::seconds(5);
            while (heard == before && Clock_::now() < deadline) QCoreApplication::processEvents();
            (void)ProductCatalogue::shared().snapshot();
            writes.push_back(ms(Clock_::now() - t0));
            const bench::TimedApplication::Longest longest = app.takeLongest();
            std::printf("    write %2zu %6.2f ms (put %5.2f); longest event %6.2f ms: %s\n", i + 1, writes.back(), put, longest.ms,
                        qPrintable(longest.what));
        }
        const double blocked = probe.stop();
        QObject::disconnect(c);
        report("write: one product stored to the catalogue", writes);
        reportBlock("  UI thread longest block over the writes", blocked, 50);
    }
    navigator->replaceAll(new QWidget);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (writesOnly) {
        AppContext::instance().reset();
        DB::setEngine(nullptr);
        return 0;
    }

    // ---- import ----
    const QString workbook = QDir(home.path()).filePath(QStringLiteral("import.xlsx"));
    runPython(QStringLiteral("import sys\nfrom openpyxl import Workbook\nwb = Workbook()\nws = wb.active\n"
                             "ws.append(['Name','Price','Barcode','Cost','Category','Brand','Stock','Min Stock','Weight','Unit','Image'])\n"
                             "for i in range(%1):\n"
                             "    ws.append(['Item %d' % i, 1.5 + i % 90, str(6291041500000 + i), 0.75, 'Cat %d' % (i % 25),"
                             " 'Brand', i % 300, 5, 0.5, 'pc', 'https://img.test/%d.png' % i])\n"
                             "wb.save(sys.argv[1])\n")
                  .arg(kImportRows),
              {workbook});
    std::vector<double> peers;
    std::vector<double> ours;
    for (int run = 0; run < 5; ++run) {
        peers.push_back(runPython(QStringLiteral("import sys, time\nfrom openpyxl import load_workbook\nt = time.perf_counter()\n"
                                                 "wb = load_workbook(sys.argv[1], read_only=True)\nn = 0\n"
                                                 "for ws in wb.worksheets:\n    for row in ws.iter_rows(values_only=True):\n"
                                                 "        n += len(row)\nprint((time.perf_counter() - t) * 1000)\n"),
                                  {workbook}));
        const size_t before = ProductDB::getAllProducts().valueOrThrow().size();
        const int catalogued = ProductCatalogue::shared().snapshot()->size();
        bool done = false;
        const auto t0 = Clock_::now();
        ProductImportRun::start(workbook, [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Done for the user once the shared catalogue, and so every screen, holds the new products.
        while (ProductCatalogue::shared().snapshot()->size() < catalogued + kImportRows)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ours.push_back(ms(Clock_::now() - t0));
        if (ProductDB::getAllProducts().valueOrThrow().size() - before != size_t(kImportRows)) std::fprintf(stderr, "import stored the wrong count\n");
    }
    report("import: ours (read, map, store, catalogued)", ours);
    {
        std::vector<double> reads;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = Clock_::now();
            (void)xlsx::readWorkbookFile(workbook);
            reads.push_back(ms(Clock_::now() - t0));
        }
        report("import: of which reading the workbook", reads);
    }
    report("import: openpyxl read_only, every row (peer)", peers);
    std::sort(ours.begin(), ours.end());
    std::sort(peers.begin(), peers.end());
    std::printf("import: openpyxl read / our whole import = %.2fx\n", peers[peers.size() / 2] / ours[ours.size() / 2]);

    AppContext::instance().reset();
    DB::setEngine(nullptr);
    return 0;
}

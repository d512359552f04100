// counter_bench: the sales counter over a catalogue of 50,000 products.
//  - the catalogue read started at the sign-in screen, to the catalogue in memory (for information);
//  - the counter shown after the PIN: from the sign-in to the first painted product panel (target < 150 ms);
//  - resident memory after signing in, against the size of the products file (target < 5x);
//  - scan: from the Enter that ends a scanned code to the repainted cart row;
//  - search: one keystroke in the product panel's search to the repainted list (target: worst < 16 ms).
// Plain steady_clock timing; prints median and worst of each.
//
//   counter_bench [--products N]   (default 50,000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QFile>
#include <QFileInfo>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "bench_window.h"
#include "ui_block_probe.h"
#include "components/billing_layouts/default/bill_items.h"
#include "components/billing_layouts/default/billing_products.h"
#include "components/billing_layouts/default/default_layout.h"
#include "controllers/app_context.h"
#include "controllers/product_catalogue.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/product_db.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "models/product.h"
#include "screens/billing/billing.h"
#include "utils/clock.h"

using namespace tillora;
using Clock_ = std::chrono::steady_clock;

namespace {

int kProducts = 50000;

double ms(Clock_::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

void waitForPaint(PaintWatch &watch) {
    const auto deadline = Clock_::now() + std::chrono::seconds(2);
    while (!watch.painted && Clock_::now() < deadline) QCoreApplication::processEvents();
}

// Resident memory of this process in MB, from /proc.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Where resident memory is: file-backed pages (libraries, fonts) against anonymous ones, and of
// those the bytes malloc hands out and holds free.
void memoryLine(const char *when) {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    double anonymous = 0, file = 0;
    if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2) continue;
            if (parts[0] == "Anonymous:") anonymous = parts[1].toDouble() / 1024.0;
            if (parts[0] == "Rss:") file += parts[1].toDouble() / 1024.0;
        }
    file -= anonymous;
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    std::printf("  memory %-36s rss %6.1f MB: anonymous %6.1f, files %5.1f; malloc in use %6.1f MB (mmapped %5.1f), "
                "free %5.1f MB\n",
                when, anonymous + file, anonymous, file, double(m.uordblks + m.hblkhd) / 1048576.0,
                double(m.hblkhd) / 1048576.0, double(m.fordblks) / 1048576.0);
#else
    std::printf("  memory %-36s rss %6.1f MB: anonymous %6.1f, files %5.1f\n", when, anonymous + file, anonymous, file);
#endif
}

void report(const char *what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-44s median %7.2f ms   worst %7.2f ms   (%zu runs)\n", what, v[v.size() / 2], v.back(), v.size());
}


void reportBlock(const char *what, double worst) {
    std::printf("%-44s %7.2f ms   (target under 50 ms: %s)\n", what, worst, worst < 50 ? "met" : "missed");
}

// Writes the catalogue into the boxes of a folder. Run as a process of its own, so the memory the
// writes took is not counted as the counter's.
int writeCatalogue(const QString &folder) {
    kevra::KevraImpl engine;
    engine.init(folder);
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));
    std::vector<std::pair<kevra::Key, kevra::Value>> entries;
    entries.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        Product p = Product::create(QStringLiteral("Product %1 %2").arg(i).arg(i % 7 ? "rice" : "milk"),
                                    QStringLiteral("4%1").arg(i, 11, 10, QLatin1Char('0')), 1.0 + i % 50, 0.5,
                                    std::nullopt, 10, QString());
        p.id = QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0'));
        p.usageCount = i % 97;
        entries.emplace_back(kevra::Key(p.id), p.toMap());
    }
    kevra::await(DB::products().putAll(entries));
    for (const BoxSlot &slot : boxSlots()) kevra::await(slot.variable->get().close());
    DB::resetForTesting();
    DB::setEngine(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application does at its start: local-time conversions then skip re-reading the zone.
    cacheLocalTimeZone();
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--products")) kProducts = std::atoi(argv[i + 1]);
    if (argc >= 3 && QByteArray(argv[argc - 2]) == "--write") return writeCatalogue(QString::fromLocal8Bit(argv[argc - 1]));
    std::printf("%d products\n", kProducts);
    QTemporaryDir dir;
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--products"), QString::number(kProducts), QStringLiteral("--write"), dir.path()}) != 0) {
        std::fprintf(stderr, "writing the catalogue failed\n");
        return 1;
    }
    // As at a start of the application: the catalogue comes from the file.
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    bench::BenchWindow shown;
    RootNavigator *navigator = shown.navigator;
    const double fileMb = double(QFileInfo(DB::products().path()).size()) / (1024.0 * 1024.0);
    const double beforeMb = residentMb();
    memoryLine("before the read");

    // The sign-in screen starts the read; the staff pick a name and type the PIN meanwhile.
    const auto readStart = Clock_::now();
    ProductCatalogue::shared().start();
    const auto startReturned = Clock_::now();
    while (!ProductCatalogue::shared().isLoaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("%-44s %7.2f ms (UI thread busy %.2f ms of it)\n", "catalogue read, from the sign-in screen",
                ms(Clock_::now() - readStart), ms(startReturned - readStart));
    memoryLine("with the catalogue read");

    PaintWatch watch;
    app.installEventFilter(&watch);

    const auto openStart = Clock_::now();
    auto *billing = new Billing(std::nullopt, {});
    navigator->push(billing);
    auto *layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    watch.root = layout->products()->list();
    watch.painted = false;
    waitForPaint(watch);
    std::printf("%-44s %7.2f ms   (target < 150 ms)\n", "counter shown after the PIN", ms(Clock_::now() - openStart));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const double afterMb = residentMb();
    std::printf("%-44s %7.1f MB = %.1fx the %.1f MB products file (target < 5x; %.1f MB before the read)\n",
                "resident memory after signing in", afterMb, afterMb / fileMb, fileMb, beforeMb);
    memoryLine("after signing in");

    {
        std::vector<double> lookups;
        for (int run = 0; run < 20; ++run) {
            const auto t0 = Clock_::now();
            (void)ProductDB::findByBarcode(QStringLiteral("4%1").arg(kProducts - 1, 11, 10, QLatin1Char('0')));
            lookups.push_back(ms(Clock_::now() - t0));
        }
        report("for comparison: ProductDB::findByBarcode", lookups);
    }

    // Scans of products late in key order (the barcode lookup walks the box in key order).
    std::vector<double> scans;
    QWidget *target = layout->billItems();
    for (int run = 0; run < 40; ++run) {
        const int index = kProducts - 1 - (run % 8) * 10;
        const QString code = QStringLiteral("4%1").arg(index, 11, 10, QLatin1Char('0'));
        for (QChar c : code) QTest::keyClick(target, c.toLatin1());
        watch.root = layout->billItems();
        watch.painted = false;
        const auto t0 = Clock_::now();
        QTest::keyClick(target, Qt::Key_Return);
        waitForPaint(watch);
        scans.push_back(ms(Clock_::now() - t0));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    report("scan: Enter to repainted cart", scans);
    std::printf("cart lines after the scans: %zu\n", billing->items().size());

    // Typing queries into the product panel's search, one keystroke at a time.
    QLineEdit *search = layout->products()->searchField();
    std::vector<double> keys;
    const char *queries[] = {"milk", "product 4999", "rice 12", "400000049", "zzz"};
    double worstKey = 0;
    QString worstAt;
    bench::UiBlockProbe probe;
    probe.start();
    for (int round = 0; round < 3; ++round)
        for (const char *q : queries) {
            search->clear();
            QCoreApplication::processEvents();
            for (const char *c = q; *c; ++c) {
                watch.root = layout->products();
                watch.painted = false;
                const auto t0 = Clock_::now();
                QTest::keyClick(search, *c);
                waitForPaint(watch);
                keys.push_back(ms(Clock_::now() - t0));
                if (keys.back() > worstKey) {
                    worstKey = keys.back();
                    worstAt = QStringLiteral("\"%1\" of \"%2\"").arg(QLatin1Char(*c)).arg(QLatin1String(q));
                }
            }
        }
    const double keyBlock = probe.stop();
    report("search: keystroke to repainted list", keys);
    std::printf("%-44s (target: worst < 16 ms; the worst was %s)\n", "", qPrintable(worstAt));
    reportBlock("  UI thread longest block over the keystrokes", keyBlock);
    {
        // Of a keystroke, the catalogue's part: the query as the counter asks it, one letter that
        // every product holds and a text none does.
        const std::shared_ptr<const CatalogueSnapshot> catalogue = ProductCatalogue::shared().snapshot();
        for (const char *text : {"r", "zzz"}) {
            std::vector<double> queries;
            size_t matched = 0;
            for (int run = 0; run < 9; ++run) {
                const auto t0 = Clock_::now();
                matched = catalogue
                              ->rows({.text = QString::fromLatin1(text),
                                      .barcodes = CatalogueSnapshot::Barcodes::caseInsensitive,
                                      .storeOrder = true})
                              .size();
                queries.push_back(ms(Clock_::now() - t0));
            }
            const QByteArray what = QStringLiteral("  of which the catalogue query \"%1\" (%2 rows)").arg(QLatin1String(text)).arg(matched).toUtf8();
            report(what.constData(), queries);
        }
    }

    // A product stored elsewhere (a form, an import, a usage count): the write to the catalogue
    // holding it.
    std::vector<double> updates;
    probe.start();
    for (int run = 0; run < 10; ++run) {
        std::optional<Product> p = ProductDB::getProduct(QStringLiteral("p%1").arg(run * (kProducts / 10), 6, 10, QLatin1Char('0')));
        p->usageCount += 1000;
        bool changed = false;
        auto c = QObject::connect(&ProductCatalogue::shared(), &ProductCatalogue::changed, [&] { changed = true; });
        const auto t0 = Clock_::now();
        (void)ProductDB::saveProduct(*p);
        while (!changed) QCoreApplication::processEvents();
        updates.push_back(ms(Clock_::now() - t0));
        QObject::disconnect(c);
    }
    const double writeBlock = probe.stop();
    report("a product stored to the catalogue updated", updates);
    std::printf("%-44s (target: worst < 16 ms)\n", "");
    reportBlock("  UI thread longest block over the writes", writeBlock);

    navigator->pop();
    QCoreApplication::processEvents();
    AppContext::instance().reset();
    DB::setEngine(nullptr);
    return 0;
}

// tables_bench: the floor plan of a busy evening, 12 sections of 40 tables and 300 active orders.
//  - section: a tap on a section chip to the repainted grid of its 40 tables;
//  - order: an order stored elsewhere (as the counter does) to the repainted card of its table,
//    through the tables box's listenable.
// Plain steady_clock timing; prints median and worst of each. Target: both under one frame (16 ms).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "bench_window.h"
#include "controllers/app_context.h"
#include "controllers/sale_operations.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "screens/tables/section_chip.h"
#include "screens/tables/table_card.h"
#include "screens/tables/table_management.h"

using namespace tillora;
using Clock_ = std::chrono::steady_clock;

namespace {

// 12 × 40 gives 480 tables in all.
constexpr int kSections = 12;
constexpr int kTablesPerSection = 40;
constexpr int kActiveOrders = 300;

double ms(Clock_::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes a paint of one widget, or of any widget below a root.
class PaintWatch : public QObject {
public:
    // The widget whose paint ends a wait.
    QWidget *target = nullptr;
    // When set, a paint of any widget below target also counts.
    bool below = false;
    bool painted = false;
    // Installed on the application, it sees every object's events. It returns false so each paint
    // still goes through.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && target) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && (w == target || (below && target->isAncestorOf(w)))) painted = true;
        }
        return false;
    }
};

// Spins processEvents until a watched paint or two seconds pass. On timeout it returns without a
// paint, and the measured time then includes the full two seconds.
void waitForPaint(PaintWatch &watch) {
    const auto deadline = Clock_::now() + std::chrono::seconds(2);
    while (!watch.painted && Clock_::now() < deadline) QCoreApplication::processEvents();
}

// v is sorted by value, leaving the caller's vector as it was. Index size/2 is the median and
// size×9/10 is p90: for 48 runs these are v[24] and v[43], for 40 runs v[20] and v[36].
void report(const char *what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-52s median %7.2f ms   p90 %7.2f ms   worst %7.2f ms   (%zu runs)\n", what, v[v.size() / 2],
                v[v.size() * 9 / 10], v.back(), v.size());
}

// "17", then the section padded to 2 digits, then the table padded to 9. Section 3, table 5 gives
// "1703000000005".
QString tableId(int section, int table) { return QStringLiteral("17%1%2").arg(section, 2, 10, QLatin1Char('0')).arg(table, 9, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    // The floor: every table of the first 300 in table order holds one active order.
    std::vector<std::pair<kevra::Key, kevra::Value>> tables;
    std::vector<std::pair<kevra::Key, kevra::Value>> orders;
    std::vector<kevra::Value> sections;
    int ordered = 0;
    for (int s = 0; s < kSections; ++s) {
        const Section section{QStringLiteral("16%1").arg(s, 11, 10, QLatin1Char('0')), QStringLiteral("Section %1").arg(s + 1),
                              0xFF2196F3};
        sections.push_back(section.toMap());
        for (int t = 0; t < kTablesPerSection; ++t) {
            RestaurantTable table;
            table.id = tableId(s, t);
            table.name = QStringLiteral("T%1").arg(s * kTablesPerSection + t + 1);
            table.sectionId = section.id;
            // Capacities run from 2 to 8.
            table.capacity = 2 + t % 7;
            // Reserved for t = 4, 13, 22 and 31, unless an order below turns the table to onDine.
            table.status = t % 9 == 4 ? TableStatus::reserved : TableStatus::available;
            // Five of every eight consecutive tables take an order. 480 / 8 × 5 = 300, so the cap
            // is reached exactly at the last eligible table and cuts nothing off.
            if (ordered < kActiveOrders && (s * kTablesPerSection + t) % 8 < 5) {
                TableOrder order;
                order.id = QStringLiteral("18%1").arg(ordered, 11, 10, QLatin1Char('0'));
                order.tableId = table.id;
                // The order's start time is its id read as a number: order 0 gives 1800000000000.
                order.startTime = order.id.toLongLong();
                orders.emplace_back(kevra::Key(order.id), order.toMap());
                table.activeOrderIds << order.id;
                table.status = TableStatus::onDine;
                ++ordered;
            }
            tables.emplace_back(kevra::Key(table.id), table.toMap());
        }
    }
    // The section list is stored in the tables box under its own key, beside the tables, in the
    // same putAll.
    tables.emplace_back(kevra::Key(TableDB::kSectionsKey), kevra::Value::list(sections));
    kevra::await(DB::tables().putAll(tables));
    kevra::await(DB::tableOrders().putAll(orders));
    std::printf("floor: %d sections, %d tables, %d active orders\n", kSections, kSections * kTablesPerSection, ordered);

    bench::BenchWindow shown;
    RootNavigator *navigator = shown.navigator;

    // Measures construction, the push and a single event pass, not a confirmed paint.
    const auto openStart = Clock_::now();
    auto *page = new TableManagement([](const TableOrder &) {});
    navigator->push(page);
    QCoreApplication::processEvents();
    std::printf("%-52s %7.2f ms\n", "tables screen shown", ms(Clock_::now() - openStart));

    PaintWatch watch;
    // Installed after opening, so the opening's paints are not watched.
    app.installEventFilter(&watch);

    std::vector<double> switches;
    // Chip index (run × 5 + 1) % 12 gives 1, 6, 11, 4, … Since 5 and 12 share no factor, every 12
    // runs visit all sections and each tap changes the section.
    for (int run = 0; run < 48; ++run) {
        SectionChip *chip = page->chips().at((run * 5 + 1) % kSections);
        watch.target = page;
        watch.below = true;
        watch.painted = false;
        const auto t0 = Clock_::now();
        QTest::mouseClick(chip, Qt::LeftButton);
        // The grid's first card of the new section painted.
        watch.target = page->cards().front();
        // cards() is read after the tap, and only that card's own paint now counts.
        watch.below = false;
        waitForPaint(watch);
        switches.push_back(ms(Clock_::now() - t0));
        if (qEnvironmentVariableIsSet("TABLES_BENCH_TRACE")) std::printf("switch %d: %.2f\n", run, switches.back());
        // Three untimed passes let leftover paints settle before the next tap.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    report("section: chip tap to the repainted grid of 40 tables", switches);

    std::vector<double> stores;
    for (int run = 0; run < 40; ++run) {
        // A card in view: one scrolled out of the window is not painted at all.
        std::vector<TableCard *> inView;
        for (TableCard *c : page->cards())
            if (!c->visibleRegion().isEmpty()) inView.push_back(c);
        // Picks among the visible cards in turn, run modulo their count.
        TableCard *card = inView.at(run % inView.size());
        const QString id = card->table().id;
        CartOrder cart;
        cart.tableId = id;
        const TableOrder order = orderFromCart(cart);
        // The wait ends only once the card's table shows one more active order and is then
        // painted.
        const qsizetype before = card->table().activeOrderIds.size();
        watch.target = card;
        watch.below = false;
        watch.painted = false;
        const auto t0 = Clock_::now();
        QFuture<void> stored = storeOrder(order, id);
        const auto deadline = Clock_::now() + std::chrono::seconds(2);
        while ((card->table().activeOrderIds.size() == before || !watch.painted) && Clock_::now() < deadline) {
            // A paint seen before the new order reaches the card is discarded, so only a repaint
            // showing the order counts.
            if (card->table().activeOrderIds.size() == before) watch.painted = false;
            QCoreApplication::processEvents();
        }
        stores.push_back(ms(Clock_::now() - t0));
        if (qEnvironmentVariableIsSet("TABLES_BENCH_TRACE"))
            std::printf("store %d: %.2f\n", run, stores.back());
        // The store is awaited outside the timing, so the next run starts with it finished.
        kevra::await(stored);
    }
    report("order: stored elsewhere to the repainted table card", stores);

    // The page is popped and events processed before the context is reset and the engine detached.
    navigator->pop();
    QCoreApplication::processEvents();
    AppContext::instance().reset();
    DB::setEngine(nullptr);
    return 0;
}

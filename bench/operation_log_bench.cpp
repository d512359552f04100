// operation_log_bench: start-up with operations left unfinished (a crash or a full disk in the middle
// of a busy day). N store-sale intents (a bill and the invoice counter, each planned on the one before)
// are left in "bIntents"; timed is the opening of every box with the finishing of the intents, against
// the same opening once they are finished (the same bills, no intents). Printed per N, with the
// cost per intent: linear when it stays flat as N grows. Target: 50,000 intents finished in under 2 s.
// Plain steady_clock timing, median of 3 runs per figure, boxes on the local disk (no fsync).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench_bills.h"
#include "configs/main_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/operation_log.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"

using namespace tillora;
using Clock_ = std::chrono::steady_clock;

namespace {

double ms(Clock_::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

kevra::Value write(const char *box, const kevra::Value &key, const std::optional<kevra::Value> &before,
                   const kevra::Value &after) {
    kevra::Map w;
    w.append(kevra::Value("box"), kevra::Value(box));
    w.append(kevra::Value("key"), key);
    if (before) w.append(kevra::Value("before"), *before);
    w.append(kevra::Value("after"), after);
    return kevra::Value(std::move(w));
}

BillModel bill(int i) {
    static const QDateTime day(QDate(2026, 3, 14), QTime(9, 0));
    BillModel b = bench::billAt(day.addSecs(i), i);
    b.id = QStringLiteral("bill-%1").arg(i);
    return b;
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<kevra::KevraImpl> engine;

    void open() {
        DB::resetForTesting();
        engine = std::make_unique<kevra::KevraImpl>();
        engine->init(dir.path());
        DB::setEngine(engine.get());
        kevra::await(openAllBoxes(*engine));
    }
    void close() {
        for (const BoxSlot &slot : boxSlots())
            if (slot.variable->isAssigned()) kevra::await(slot.variable->get().close());
        DB::resetForTesting();
        DB::setEngine(nullptr);
        engine.reset();
    }
};

// Leaves n intents behind, as a run would that lost every box write after its intents.
void leaveIntents(Store &store, int n) {
    store.open();
    std::vector<std::pair<kevra::Key, kevra::Value>> intents;
    intents.reserve(n);
    for (int i = 0; i < n; ++i) {
        const BillModel b = bill(i);
        std::vector<kevra::Value> writes;
        writes.push_back(write("bBills", kevra::Value(b.id), std::nullopt, kevra::Value(b.toMap())));
        writes.push_back(write("bMain", kevra::Value(InvoiceConfigs::kCounterKey),
                               i == 0 ? std::nullopt : std::optional<kevra::Value>(kevra::Value(int64_t(1000 + i))),
                               kevra::Value(int64_t(1001 + i))));
        kevra::Map intent;
        intent.append(kevra::Value("operation"), kevra::Value("store sale"));
        intent.append(kevra::Value("writes"), kevra::Value::list(std::move(writes)));
        intents.emplace_back(kevra::Key(int64_t(i + 1)), kevra::Value(std::move(intent)));
    }
    kevra::await(DB::intents().putAll(intents));
    store.close();
}

double openMs(Store &store) {
    const auto start = Clock_::now();
    store.open();
    const double took = ms(Clock_::now() - start);
    if (OperationLog::pendingCount() != 0) std::fprintf(stderr, "intents left after start-up\n");
    store.close();
    return took;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::printf("%8s %16s %16s %14s %14s\n", "intents", "start+finish ms", "start alone ms", "finishing ms", "us/intent");
    // "--intents N": that many only, one run (for a profiler).
    const QStringList args = app.arguments();
    const int only = args.size() == 3 && args[1] == "--intents" ? args[2].toInt() : 0;
    const std::vector<int> sizes = only > 0 ? std::vector<int>{only} : std::vector<int>{5000, 50000};
    for (int n : sizes) {
        std::vector<double> withIntents, without;
        for (int run = 0; run < (only > 0 ? 1 : 3); ++run) {
            Store store;
            leaveIntents(store, n);
            withIntents.push_back(openMs(store));
            without.push_back(openMs(store)); // the same bills, nothing left to finish
        }
        const double a = bench::median(withIntents), b = bench::median(without);
        std::printf("%8d %16.1f %16.1f %14.1f %14.2f\n", n, a, b, a - b, 1000.0 * (a - b) / n);
        std::fflush(stdout);
    }
    return 0;
}

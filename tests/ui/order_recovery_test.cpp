/*
 * Checks that operations spanning several boxes of the order store are stored whole or not at all
 * when writes fail or the process dies. The fixture opens every box in its own temporary folder
 * through FailingWrites, which can fail writes from the nth on or just the nth, with a chosen
 * errno. restart closes and reopens the boxes so the start-up recovery runs. Each OperationCase
 * gives an operation, a test of whether it was applied and extra checks. The tests raise n until a
 * run sees no failed write, checking the store's common rules after each run. The last test kills
 * a child till at random moments and checks that no reported sale is lost.
 */
#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "controllers/order_lifecycle.h"
#include "controllers/sale_operations.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/operation_log.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/backend/file_system.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "failing_writes.h"
#include "order_store_support.h"
#include "utils/future_failure.h"
#include "utils/millis_id.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// The boxes in a folder of their own, opened through FailingWrites and reopened as after a restart.
class OrderRecoveryTest : public ::testing::Test {
protected:
    // Closes the boxes before the temporary folder is removed with the fixture.
    void TearDown() override { closeAll(); }

    // Every case starts from a new empty folder seeded by seedOrderStore; the cases below rely on
    // orders O1 to O3, tables T1 to T3, section S and customer C.
    void openFresh() {
        closeAll();
        dir = std::make_unique<QTemporaryDir>();
        open();
        seedOrderStore();
    }
    void open() {
        DB::resetForTesting();
        engine = std::make_unique<kevra::KevraImpl>();
        // A new FailingWrites on every open, so a reopened store starts with no failure armed and
        // with its count of failed writes at zero.
        files = std::make_shared<FailingWrites>();
        engine->setFileSystem(files);
        engine->init(dir->path());
        DB::setEngine(engine.get());
        kevra::await(openAllBoxes(*engine));
    }
    // What a restart does: the boxes read from their files, then the start-up recovery.
    void restart() {
        closeAll();
        open();
    }
    void closeAll() {
        if (!engine) return;
        // Only boxes that were opened are closed; the box closes are awaited one after another.
        for (const BoxSlot &slot : boxSlots()) {
            if (!slot.variable->isAssigned()) continue;
            try {
                kevra::await(slot.variable->get().close());
            } catch (...) {
                // A box whose last write failed still lets go of its files.
            }
        }
        // The DB is reset and detached before the engine is destroyed, so it keeps no pointer to a
        // deleted engine.
        DB::resetForTesting();
        DB::setEngine(nullptr);
        engine.reset();
    }

    static std::optional<QString> outcome(QFuture<void> f) {
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The loop above spins the event loop, blocking for events, until the future finishes;
        // failureOf then gives its failure text, or nullopt on success.
        return failureOf(f);
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<kevra::KevraImpl> engine;
    std::shared_ptr<FailingWrites> files;
};

size_t billCount() { return BillDB::getAllBillsAsMap().valueOrThrow().size(); }
TableOrderStatus statusOf(const QString &id) { return TableOrderDB::getOrder(id)->status; }
// False both when the table no longer exists and when it does not list the order.
bool lists(const QString &table, const QString &order) {
    const std::optional<RestaurantTable> t = TableDB::getTable(table);
    return t && t->activeOrderIds.contains(order);
}
bool hasSection(const QString &id) {
    for (const Section &s : TableDB::getAllSections().valueOrThrow())
        if (s.id == id) return true;
    return false;
}
// One operation over several boxes: how to run it, whether a restart found it applied, and what
// must then hold besides the common rules. A second run of an applied order operation is refused.
struct OperationCase {
    const char *what;
    std::function<QFuture<void>()> run;
    std::function<bool()> applied;
    std::function<void(bool applied)> expect;
    int closedWithoutBill = 0; // when applied
    bool refusedOnceApplied = true;
};

const TableOrder &savedAtTable() {
    // Built once, so every run stores the same order N1, and running it again overwrites that
    // order instead of adding one.
    static const TableOrder order = [] {
        TableOrder o;
        o.id = "N1";
        o.tableId = "T1";
        o.items = {teaLine()};
        return o;
    }();
    return order;
}

std::vector<OperationCase> operationCases() {
    return {
        {"a table order paid at the counter",
         [] { return QFuture<void>(storeSale({.bill = saleBill({teaLine(2)}), .settlement = Settlement::closeOrder, .orderId = "O1"})); },
         [] { return billCount() == 1; },
         [](bool applied) {
             // The sale uses Settlement::closeOrder, so one operation writes the bill, completes
             // O1 and takes it off T1.
             EXPECT_EQ(statusOf("O1"), applied ? TableOrderStatus::completed : TableOrderStatus::active);
             EXPECT_EQ(lists("T1", "O1"), !applied);
         }},
        {"a take-away at a table completed on its card",
         [] { return QFuture<void>(completeOrder("O2")); },
         [] { return billCount() == 1; },
         [](bool applied) {
             // Completing O2 takes it off T2 and sets the table back to available.
             EXPECT_EQ(lists("T2", "O2"), !applied);
             EXPECT_EQ(TableDB::getTable("T2")->status, applied ? TableStatus::available : TableStatus::onDine);
         }},
        {"an order saved at a table",
         [] { return storeOrder(savedAtTable(), QStringLiteral("T1")); },
         [] { return TableOrderDB::getOrder("N1").has_value(); },
         [](bool applied) { EXPECT_EQ(lists("T1", "N1"), applied); },
         0, false},
        {"an order closed at its table",
         [] { return closeOrder(QStringLiteral("T1"), QStringLiteral("O1")); },
         [] { return statusOf("O1") == TableOrderStatus::completed; },
         [](bool applied) {
             // Closing at the table writes no bill, which is why this case allows one order closed
             // without a bill.
             EXPECT_EQ(lists("T1", "O1"), !applied);
             EXPECT_EQ(billCount(), 0u);
         },
         1},
        {"a credit given",
         [] { return CustomerDB::updateCreditBalance("C", 25.0); },
         [] { return CustomerDB::getCustomer("C")->creditBalance == 25.0; },
         [](bool applied) { EXPECT_EQ(CustomerDB::getCreditsAddedToday(), applied ? 25.0 : 0.0); },
         0, false},
        {"a table deleted with an open order",
         [] { return deleteTable(QStringLiteral("T1")); },
         [] { return !TableDB::getTable("T1").has_value(); },
         [](bool applied) {
             // Deleting T1 leaves O1 active but clears its table id.
             EXPECT_EQ(TableOrderDB::getOrder("O1")->tableId, applied ? QString() : QStringLiteral("T1"));
             EXPECT_EQ(statusOf("O1"), TableOrderStatus::active);
         },
         0, false},
        {"a section deleted with its tables' orders",
         [] { return deleteSection(QStringLiteral("S")); },
         [] { return !hasSection("S"); },
         [](bool applied) {
             // Deleting S removes T1 and T3 and clears the table ids of their orders.
             for (const char *table : {"T1", "T3"}) {
                 EXPECT_EQ(TableDB::getTable(table).has_value(), !applied) << table;
             }
             EXPECT_EQ(TableOrderDB::getOrder("O1")->tableId, applied ? QString() : QStringLiteral("T1"));
             EXPECT_EQ(TableOrderDB::getOrder("O3")->tableId, applied ? QString() : QStringLiteral("T3"));
             EXPECT_TRUE(TableDB::getTable("T2").has_value()) << "a table of no section stays";
         },
         0, false},
    };
}

TEST_F(OrderRecoveryTest, EveryOperationIsWholeOrAbsentAfterAFailedWriteAndARestart) {
    for (const OperationCase &c : operationCases()) {
        SCOPED_TRACE(c.what);
        int tried = 0;
        // Writes fail from the nth on. The loop stops at the first n where the operation made no
        // failing write, that is, once n has passed all of its writes.
        for (int n = 1; n < 40; ++n) {
            SCOPED_TRACE("writes failing from the " + std::to_string(n) + "th on");
            openFresh();
            files->failAt(n, false);
            // failed is whether the operation reported a failure, and hit is whether any write
            // actually failed.
            const bool failed = outcome(c.run()).has_value();
            const bool hit = files->failed() > 0;
            // Only the intent's removal may fail unreported: every write of the operation is stored.
            if (failed) {
                EXPECT_TRUE(hit);
            }
            restart();
            const bool applied = c.applied();
            if (!hit) {
                // With no failed write, the operation must have been stored.
                EXPECT_TRUE(applied) << "an operation whose writes all succeeded";
            }
            // The common rules allow closedWithoutBill orders only when the restart found the
            // operation applied.
            EXPECT_EQ(orderStoreViolations(applied ? c.closedWithoutBill : 0), QStringList());
            c.expect(applied);

            // The cashier tries again: an order that ended is refused, nothing is sold twice.
            QFuture<void> again = c.run();
            // After restart, the new FailingWrites has no failure armed, so this retry writes
            // normally.
            const std::optional<QString> retried = outcome(again);
            // An applied order operation must be refused as no longer active; an unapplied one, or
            // one that may repeat, must succeed.
            if (applied && c.refusedOnceApplied) {
                EXPECT_TRUE(failedAsNoLongerActive(again)) << retried.value_or("succeeded").toStdString();
            } else {
                EXPECT_EQ(retried, std::nullopt);
            }
            // At most one bill, because a sale that was already stored is refused on the retry.
            EXPECT_LE(billCount(), 1u);
            EXPECT_EQ(orderStoreViolations(c.closedWithoutBill), QStringList());
            if (!hit) break;
            // Counts only runs in which a write failed; requiring at least two shows a failure can
            // land both on the intent and on a box write.
            ++tried;
        }
        EXPECT_GE(tried, 2) << "each operation writes its intent, then its boxes";
    }
}

TEST_F(OrderRecoveryTest, AnOperationLeftBehindIsFinishedBeforeTheNextPlans) {
    for (const OperationCase &c : operationCases()) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n < 40; ++n) {
            SCOPED_TRACE("the " + std::to_string(n) + "th write failing");
            openFresh();
            // Only the nth write fails, and the writes after it succeed.
            files->failAt(n, true);
            outcome(c.run());
            if (files->failed() == 0) break;
            // Without a restart: the next operation of the run finishes the first one, then plans.
            outcome(CustomerDB::updateCreditBalance("C", 1.0));
            // Read after the credit update, which first finished whatever the failed operation
            // left behind.
            const bool applied = c.applied();
            outcome(c.run());
            EXPECT_LE(billCount(), 1u);
            // The rules allow closedWithoutBill if either check saw the operation applied; for
            // example, closing O1 may be applied either by the finishing step or by the second
            // run.
            EXPECT_EQ(orderStoreViolations(applied || c.applied() ? c.closedWithoutBill : 0), QStringList());
        }
    }
}

// The rules of orderStoreViolations but the last: right after a failed write the operation's
// intent is still stored.
QStringList violationsButUnfinished(int closedWithoutBill) {
    QStringList out = orderStoreViolations(closedWithoutBill);
    // Drops only the rule that reports unfinished operations.
    out.removeIf([](const QString &line) { return line.endsWith("operations unfinished"); });
    return out;
}

// Counts the stored orders other than the seeded O1, O2 and O3.
int newOrdersStored() {
    int n = 0;
    for (const TableOrder &o : TableOrderDB::getAllOrders().valueOrThrow())
        if (!QStringList{"O1", "O2", "O3"}.contains(o.id)) ++n;
    return n;
}

// The counter's Save Order: every press draws a new id.
OperationCase newOrderEachPress() {
    return {"a new order saved at a table, a new id drawn per press",
            [] {
                TableOrder o;
                // A new millisecond id each press, so a run stored twice would show as two new
                // orders instead of one.
                o.id = QString::number(nextMillisId());
                o.tableId = "T2";
                o.items = {teaLine()};
                return storeOrder(o, QStringLiteral("T2"));
            },
            [] { return newOrdersStored() == 1; },
            [](bool) {},
            0,
            false};
}

TEST_F(OrderRecoveryTest, WhatAnOperationReportsIsWhatTheBoxesHoldAtEveryFailingWrite) {
    std::vector<OperationCase> cases = operationCases();
    cases.push_back(newOrderEachPress());
    struct Failure {
        const char *what;
        // error is the errno FailingWrites reports; onlyOne limits the failure to write n.
        int error;
        bool onlyOne;
    };
    const Failure failures[] = {
        {"the disk full from that write on", ENOSPC, false},
        {"an input/output error from that write on", EIO, false},
        {"that one write failing with no space", ENOSPC, true},
    };
    for (const OperationCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Failure &f : failures) {
            SCOPED_TRACE(f.what);
            int reportedFailures = 0, reportedSuccesses = 0;
            for (int n = 1; n < 40; ++n) {
                SCOPED_TRACE("failing at write " + std::to_string(n));
                openFresh();
                QStringList told;
                // Collects the notices OperationLog sends, to check what the cashier would be
                // told.
                OperationLog::setNoticeReceiver([&told](const QString &text) { told << text; });
                files->failAt(n, f.onlyOne, f.error);
                const bool failed = outcome(c.run()).has_value();
                if (files->failed() == 0) break;
                // Counts what was reported across the runs where a write failed, for the two
                // checks after the loop.
                failed ? ++reportedFailures : ++reportedSuccesses;
                // What the screens read now is what was reported, whole.
                EXPECT_EQ(c.applied(), !failed);
                // Right after the failure the intent may still be stored, so the rule about
                // unfinished operations is left out here.
                EXPECT_EQ(violationsButUnfinished(failed ? 0 : c.closedWithoutBill), QStringList());

                // Space is freed; the next operation of any kind finishes what is left first.
                files->heal();
                // After the disk is healed, an unrelated operation on O3 must succeed and, before
                // it plans, finish what the failed one left.
                EXPECT_EQ(outcome(setOrderSettled(QStringLiteral("O3"), false)), std::nullopt);
                // Delivers any notice the finishing step queued.
                QCoreApplication::processEvents();
                EXPECT_EQ(c.applied(), !failed);
                EXPECT_EQ(orderStoreViolations(failed ? 0 : c.closedWithoutBill), QStringList());
                // At most one notice, only for an operation that reported success, worded for the
                // cashier: it mentions the disk and contains no path, errno or exception text.
                EXPECT_LE(told.size(), 1) << told.join(" | ").toStdString();
                for (const QString &text : told) {
                    EXPECT_FALSE(failed) << "a failed operation warns of nothing stored";
                    EXPECT_TRUE(text.contains(", but the disk")) << text.toStdString();
                    EXPECT_FALSE(text.contains('/') || text.contains("errno") || text.contains("Exception")) << text.toStdString();
                }

                restart();
                EXPECT_EQ(c.applied(), !failed) << "after a restart";
                EXPECT_EQ(orderStoreViolations(failed ? 0 : c.closedWithoutBill), QStringList());

                // The cashier saw a failure and tries again: stored once, numbered without a gap.
                if (failed) {
                    // After a restart, the retried operation must succeed and leave it applied
                    // exactly once.
                    EXPECT_EQ(outcome(c.run()), std::nullopt);
                    EXPECT_TRUE(c.applied());
                    EXPECT_EQ(orderStoreViolations(c.closedWithoutBill), QStringList());
                }
                // By this point every path has applied the operation, so its extra checks run as
                // applied.
                c.expect(true);
                EXPECT_LE(billCount(), 1u);
            }
            EXPECT_GE(reportedFailures, 1) << "the intent's own write fails the operation";
            EXPECT_GE(reportedSuccesses, 1) << "a box write after the intent does not";
        }
    }
}

// Builds an intent by hand in the shape the test writes straight into DB::intents(): an operation
// name and a list of writes, each naming a box, a key and the value after the write.
kevra::Value intentOf(const char *operation, std::vector<kevra::Value> writes) {
    kevra::Map intent;
    intent.append(kevra::Value("operation"), kevra::Value(operation));
    intent.append(kevra::Value("writes"), kevra::Value::list(std::move(writes)));
    return kevra::Value(std::move(intent));
}
kevra::Value writeOf(const char *box, const kevra::Value &key, const kevra::Value &after) {
    kevra::Map w;
    w.append(kevra::Value("box"), kevra::Value(box));
    w.append(kevra::Value("key"), key);
    w.append(kevra::Value("after"), after);
    return kevra::Value(std::move(w));
}
// An order stored at no table: a good intent, finished when it stands before or after a bad one.
kevra::Value storedOrderIntent(const char *id) {
    TableOrder o;
    o.id = id;
    o.items = {teaLine()};
    return intentOf("store order", {writeOf("bTableOrders", kevra::Value(id), kevra::Value(o.toMap()))});
}
// A sale bill with a chosen number, so the set-aside notice can name it.
kevra::Value billMap(const char *billNo) {
    BillModel b = saleBill({teaLine(2)});
    b.billNo = billNo;
    return kevra::Value(b.toMap());
}

TEST_F(OrderRecoveryTest, AnIntentThatCanNeverBeFinishedIsSetAsideToldOnceAndBlocksNothing) {
    struct Damage {
        const char *what;
        std::optional<kevra::Value> intent; // none: the intents file ends in a torn frame instead
        QString told;
    };
    // Each damaged intent is stored at key 2, between good intents at keys 1 and 3, to show that
    // one bad intent neither stops the one before it nor the one after it.
    const Damage cases[] = {
        {"a box that does not exist",
         intentOf("store sale", {writeOf("bBills", kevra::Value("b9"), billMap("1000011009")),
                                 writeOf("bNoSuchBox", kevra::Value("k"), kevra::Value(1))}),
         "An unfinished sale could not be completed and was set aside: bill 1000011009"},
        {"an integer key past what the store takes",
         intentOf("delete table", {writeOf("bTables", kevra::Value(int64_t(1) << 33), kevra::Value(1))}),
         "An unfinished table deletion could not be completed and was set aside: table 8589934592"},
        {"a string key of 256 bytes",
         intentOf("store order", {writeOf("bTableOrders", kevra::Value(QString(256, 'k')), kevra::Value(1))}),
         "An unfinished order could not be completed and was set aside: order " + QString(256, 'k')},
        {"an integer where a bill is expected",
         intentOf("complete order", {writeOf("bBills", kevra::Value("b9"), kevra::Value(5))}),
         "An unfinished sale could not be completed and was set aside"},
        {"a staff record stored as an integer",
         intentOf("credit", {writeOf("bStaffs", kevra::Value("u1"), kevra::Value(7))}),
         "An unfinished credit update could not be completed and was set aside"},
        {"an intent that is not a map", kevra::Value("garbage"),
         "An unfinished operation could not be completed and was set aside"},
        {"a torn frame at the end of the intents", std::nullopt, QString()},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        openFresh();
        kevra::await(DB::intents().put(1, storedOrderIntent("G1")));
        if (d.intent) kevra::await(DB::intents().put(2, *d.intent));
        kevra::await(DB::intents().put(3, storedOrderIntent("G3")));
        // Closed so that the next open reads the intents back as it would on start-up.
        closeAll();
        if (!d.intent) {
            // Appends eight bytes to the end of the intents file, which the existing comment calls
            // a torn frame.
            QFile file(QDir(dir->path()).filePath("bintents.kevra"));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray("\x40\x00\x00\x00torn", 8));
        }
        open();
        QStringList told;
        OperationLog::setNoticeReceiver([&told](const QString &text) { told << text; });
        // Delivers the notices queued while the boxes were opening.
        QCoreApplication::processEvents();

        // Exactly one notice with the case's text, or none for the torn frame.
        EXPECT_EQ(told, d.told.isEmpty() ? QStringList() : QStringList{d.told});
        EXPECT_EQ(OperationLog::pendingCount(), 0u);
        EXPECT_TRUE(TableOrderDB::getOrder("G1").has_value()) << "the intent before the bad one";
        EXPECT_TRUE(TableOrderDB::getOrder("G3").has_value()) << "the intent after it";
        // The set-aside box keeps the bad intent whole under the key intent; a torn frame leaves
        // nothing there.
        const kevra::Map aside = DB::setAsideIntents().toMap();
        ASSERT_EQ(aside.size(), d.intent ? 1u : 0u);
        if (d.intent) {
            EXPECT_EQ(aside.begin()->second.toMap().value("intent"), *d.intent) << "kept whole";
        }
        EXPECT_TRUE(AppUserDB::getAll().ok()) << "nothing bad reached the staff";
        EXPECT_TRUE(BillDB::getAllBillsAsMap().ok()) << "nothing bad reached the bills";

        // The next sale is stored; a restart tells nothing again.
        EXPECT_EQ(outcome(QFuture<void>(storeSale({.bill = saleBill({teaLine()})}))), std::nullopt);
        // The sale stored right after recovery shows the set-aside intent blocks nothing.
        EXPECT_EQ(billCount(), 1u);
        restart();
        told.clear();
        OperationLog::setNoticeReceiver([&told](const QString &text) { told << text; });
        QCoreApplication::processEvents();
        // The set-aside intent is not reported again after a restart, and it stays stored.
        EXPECT_EQ(told, QStringList());
        EXPECT_EQ(DB::setAsideIntents().length(), d.intent ? 1u : 0u);
    }
}

TEST_F(OrderRecoveryTest, AKilledTillSellsEveryOrderOnceAndLosesNoStoredSale) {
    // The test binary relaunches itself with the option and the shared folder. The loop below
    // reads the child's lines: ready when it has started, bill with an id once a sale is stored,
    // credit? with an amount before a credit update, and credit with the amount once it is stored.
    const QString self = QCoreApplication::applicationFilePath();
    // One folder for every round, so the stored bills and the credit balance build up across the
    // kills.
    dir = std::make_unique<QTemporaryDir>();
    auto *rng = QRandomGenerator::global();
    QSet<QString> reportedBills;
    double reportedCredit = 0.0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess child;
        child.start(self, {"--order-kill-child", dir->path()});
        ASSERT_TRUE(child.waitForStarted(5000));
        QByteArray out;
        while (!out.contains("ready\n")) {
            ASSERT_TRUE(child.waitForReadyRead(20000)) << "the till did not start: " << out.toStdString();
            out += child.readAllStandardOutput();
        }
        // Waits a random 2 to 80 ms (the bounds are in microseconds), then kills the child with
        // SIGKILL, so the kill lands at a different point in each round.
        QThread::usleep(rng->bounded(2000, 80000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(5000);
        out += child.readAllStandardOutput();

        std::optional<double> inFlight;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("bill ")) reportedBills.insert(QString::fromUtf8(line.mid(5)));
            // An announced credit stays in flight until its confirming credit line arrives.
            if (line.startsWith("credit? ")) inFlight = line.mid(8).toDouble();
            if (line.startsWith("credit ")) {
                reportedCredit += line.mid(7).toDouble();
                inFlight.reset();
            }
        }

        // Opening in the parent runs the start-up recovery on what the killed child left.
        open();
        const BillMap bills = BillDB::getAllBillsAsMap().valueOrThrow();
        for (const QString &id : reportedBills) ASSERT_TRUE(bills.contains(id)) << "a sale reported stored is lost";
        ASSERT_EQ(orderStoreViolations(), QStringList());
        const double balance = CustomerDB::getCustomer("C")->creditBalance;
        // A balance different from the confirmed total must be the interrupted credit, stored
        // whole; for example, 30 confirmed with 5 in flight must read 35, and 35 then becomes the
        // confirmed total.
        if (std::abs(balance - reportedCredit) > 0.001) {
            // The update the kill interrupted, stored whole.
            ASSERT_TRUE(inFlight.has_value());
            ASSERT_NEAR(balance, reportedCredit + *inFlight, 0.001);
            reportedCredit = balance;
        }
        // Released so the next child can open the same folder.
        closeAll();
    }
}

} // namespace

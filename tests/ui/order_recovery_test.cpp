#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "controllers/order_lifecycle.h"
#include "controllers/sale_operations.h"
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
#include "order_store_support.h"
#include "utils/future_failure.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// The real files, with every write from a chosen one on refused as on a full disk (or only that one).
class FailingWrites : public kevra::FileSystem {
public:
    struct Count {
        int writes = 0;
        int failFrom = 0; // 0: none
        bool onlyOne = false;
        int failed = 0;
    };

    std::unique_ptr<kevra::File> open(const QString &path, Mode mode) override {
        return std::make_unique<CountedFile>(real_->open(path, mode), count_);
    }
    bool exists(const QString &path) override { return real_->exists(path); }
    void rename(const QString &from, const QString &to) override { real_->rename(from, to); }
    void remove(const QString &path) override { real_->remove(path); }
    void createDirectories(const QString &path) override { real_->createDirectories(path); }

    // Fails the n-th write from now, and with onlyOne false every one after it.
    void failAt(int n, bool onlyOne) {
        count_->failFrom = count_->writes + n;
        count_->onlyOne = onlyOne;
        count_->failed = 0;
    }
    int failed() const { return count_->failed; }

private:
    class CountedFile final : public kevra::File {
    public:
        CountedFile(std::unique_ptr<kevra::File> real, std::shared_ptr<Count> count)
            : real_(std::move(real)), count_(std::move(count)) {}
        const QString &path() const override { return real_->path(); }
        int64_t length() const override { return real_->length(); }
        size_t readAt(void *data, size_t n, int64_t offset) override { return real_->readAt(data, n, offset); }
        void truncate(int64_t length) override { real_->truncate(length); }
        void lockExclusive() override { real_->lockExclusive(); }
        int descriptor() const override { return real_->descriptor(); }
        bool isAtPath() const override { return real_->isAtPath(); }
        void writeAt(const void *data, size_t n, int64_t offset) override {
            Count &c = *count_;
            const int index = ++c.writes;
            const bool fails = c.failFrom > 0 && (c.onlyOne ? index == c.failFrom : index >= c.failFrom);
            if (fails) {
                ++c.failed;
                throw kevra::FileSystemError(QStringLiteral("write"), path(), ENOSPC);
            }
            real_->writeAt(data, n, offset);
        }

    private:
        std::unique_ptr<kevra::File> real_;
        std::shared_ptr<Count> count_;
    };

    std::shared_ptr<kevra::FileSystem> real_ = kevra::FileSystem::real();
    std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

// The boxes in a folder of their own, opened through FailingWrites and reopened as after a restart.
class OrderRecoveryTest : public ::testing::Test {
protected:
    void TearDown() override { closeAll(); }

    void openFresh() {
        closeAll();
        dir = std::make_unique<QTemporaryDir>();
        open();
        seedOrderStore();
    }
    void open() {
        DB::resetForTesting();
        engine = std::make_unique<kevra::KevraImpl>();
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
        for (const BoxSlot &slot : boxSlots()) {
            if (!slot.variable->isAssigned()) continue;
            try {
                kevra::await(slot.variable->get().close());
            } catch (...) {
                // A box whose last write failed still lets go of its files.
            }
        }
        DB::resetForTesting();
        DB::setEngine(nullptr);
        engine.reset();
    }

    static std::optional<QString> outcome(QFuture<void> f) {
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return failureOf(f);
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<kevra::KevraImpl> engine;
    std::shared_ptr<FailingWrites> files;
};

size_t billCount() { return BillDB::getAllBillsAsMap().valueOrThrow().size(); }
TableOrderStatus statusOf(const QString &id) { return TableOrderDB::getOrder(id)->status; }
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
             EXPECT_EQ(statusOf("O1"), applied ? TableOrderStatus::completed : TableOrderStatus::active);
             EXPECT_EQ(lists("T1", "O1"), !applied);
         }},
        {"a take-away at a table completed on its card",
         [] { return QFuture<void>(completeOrder("O2")); },
         [] { return billCount() == 1; },
         [](bool applied) {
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
             EXPECT_EQ(TableOrderDB::getOrder("O1")->tableId, applied ? QString() : QStringLiteral("T1"));
             EXPECT_EQ(statusOf("O1"), TableOrderStatus::active);
         },
         0, false},
        {"a section deleted with its tables' orders",
         [] { return deleteSection(QStringLiteral("S")); },
         [] { return !hasSection("S"); },
         [](bool applied) {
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
        for (int n = 1; n < 40; ++n) {
            SCOPED_TRACE("writes failing from the " + std::to_string(n) + "th on");
            openFresh();
            files->failAt(n, false);
            const bool failed = outcome(c.run()).has_value();
            const bool hit = files->failed() > 0;
            // Only the intent's removal may fail unreported: every write of the operation is stored.
            if (failed) {
                EXPECT_TRUE(hit);
            }
            restart();
            const bool applied = c.applied();
            if (!hit) {
                EXPECT_TRUE(applied) << "an operation whose writes all succeeded";
            }
            EXPECT_EQ(orderStoreViolations(applied ? c.closedWithoutBill : 0), QStringList());
            c.expect(applied);

            // The cashier tries again: an order that ended is refused, nothing is sold twice.
            QFuture<void> again = c.run();
            const std::optional<QString> retried = outcome(again);
            if (applied && c.refusedOnceApplied) {
                EXPECT_TRUE(failedAsNoLongerActive(again)) << retried.value_or("succeeded").toStdString();
            } else {
                EXPECT_EQ(retried, std::nullopt);
            }
            EXPECT_LE(billCount(), 1u);
            EXPECT_EQ(orderStoreViolations(c.closedWithoutBill), QStringList());
            if (!hit) break;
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
            files->failAt(n, true);
            outcome(c.run());
            if (files->failed() == 0) break;
            // Without a restart: the next operation of the run finishes the first one, then plans.
            outcome(CustomerDB::updateCreditBalance("C", 1.0));
            const bool applied = c.applied();
            outcome(c.run());
            EXPECT_LE(billCount(), 1u);
            EXPECT_EQ(orderStoreViolations(applied || c.applied() ? c.closedWithoutBill : 0), QStringList());
        }
    }
}

TEST_F(OrderRecoveryTest, AKilledTillSellsEveryOrderOnceAndLosesNoStoredSale) {
    const QString self = QCoreApplication::applicationFilePath();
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
        QThread::usleep(rng->bounded(2000, 80000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(5000);
        out += child.readAllStandardOutput();

        std::optional<double> inFlight;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("bill ")) reportedBills.insert(QString::fromUtf8(line.mid(5)));
            if (line.startsWith("credit? ")) inFlight = line.mid(8).toDouble();
            if (line.startsWith("credit ")) {
                reportedCredit += line.mid(7).toDouble();
                inFlight.reset();
            }
        }

        open();
        const BillMap bills = BillDB::getAllBillsAsMap().valueOrThrow();
        for (const QString &id : reportedBills) ASSERT_TRUE(bills.contains(id)) << "a sale reported stored is lost";
        ASSERT_EQ(orderStoreViolations(), QStringList());
        const double balance = CustomerDB::getCustomer("C")->creditBalance;
        if (std::abs(balance - reportedCredit) > 0.001) {
            // The update the kill interrupted, stored whole.
            ASSERT_TRUE(inFlight.has_value());
            ASSERT_NEAR(balance, reportedCredit + *inFlight, 0.001);
            reportedCredit = balance;
        }
        closeAll();
    }
}

} // namespace

/*
 * Launches the built program as a child process inside a temporary home and checks what start-up
 * leaves on disk and what it prints. The fixture points HOME and the XDG folders at that
 * directory, so boxes belong in its Documents folder and crash reports under .local/share/Tillora.
 * runToFirstScreen starts the binary with TILLORA_EXIT_AFTER_START set and collects its exit code
 * and output. withBoxes opens the same boxes in this process, either to seed data before a run or
 * to inspect it afterwards. Tests compare the order of logged lines (first paint, archive run,
 * sign-in) and check that a held box stops start-up.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/sales_archiver.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "utils/clock.h"

using namespace tillora;

namespace {

// These are the boxes a first start must create. Each file name is the box name lower-cased with a
// .kevra suffix, so bProducts gives bproducts.kevra.
const QStringList kBoxNames = {"bMain",   "bProducts",   "bOrders", "bCategories", "bBills",
                               "bCustomers", "bReports", "bTables", "bTableOrders", "bStaffs",
                               "bKotOptions", "bVendors", "bPurchases"};

// A user's home of its own, so the program finds fresh documents and application-support folders.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("runtime");
        // XDG_RUNTIME_DIR is pointed at this folder below, and a runtime directory is expected to
        // have owner-only (0700) permissions.
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The DB registry is reset so that no box state from an earlier test carries into this
        // one.
        DB::resetForTesting();
    }
    void TearDown() override {
        // Any copies of the program a test left running are killed here, each waited on for up to
        // ten seconds, then freed. The second-copy tests push their copies into running for this
        // purpose.
        for (QProcess *p : running) {
            p->kill();
            p->waitForFinished(10000);
            delete p;
        }
        DB::resetForTesting();
        DB::setEngine(nullptr);
    }

    // The documents folder under the temporary home, where every box is expected to be created.
    QString documents() const { return home.filePath("Documents"); }
    QString appData() const { return home.filePath(".local/share/Tillora"); }

    // The child's environment starts as a copy of this process's and redirects HOME and the XDG
    // config, data and runtime folders into the temporary home. It also forces the offscreen
    // platform so no display is needed. Both hook variables are removed before the named one is
    // set to 1, so a value inherited from the caller's shell cannot switch on the other hook.
    QProcessEnvironment environment(const char *hook) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("TILLORA_EXIT_AFTER_START");
        env.remove("TILLORA_ANNOUNCE_START");
        env.insert(hook, "1");
        return env;
    }

    // Outcome of one child run. exitCode stays -1 when the child timed out or did not exit
    // normally, so -1 marks a hang or a crash.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs the program until it exits on its own after start-up, allowing one minute. On timeout
    // the child is killed, err becomes "timed out", out stays empty and exitCode stays -1.
    Run runToFirstScreen() const {
        QProcess p;
        p.setProcessEnvironment(environment("TILLORA_EXIT_AFTER_START"));
        p.start(TILLORA_BINARY, QStringList());
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.err = "timed out";
            return r;
        }
        // A crashed child's exit code means nothing, so it is mapped to -1 like a timeout.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Opens the boxes of the documents folder in this process and closes them when done.
    template <typename F>
    void withBoxes(F &&body) {
        // A local engine rooted at the documents folder is installed as DB's engine, every box is
        // opened and the body runs. Afterwards every box slot is closed, so a child started next
        // can open them.
        kevra::KevraImpl engine;
        engine.init(documents());
        DB::resetForTesting();
        DB::setEngine(&engine);
        kevra::await(openAllBoxes(engine));
        body();
        for (const BoxSlot &s : boxSlots()) kevra::await(s.variable->get().close());
        DB::resetForTesting();
        DB::setEngine(nullptr);
    }

    QTemporaryDir home;
    std::vector<QProcess *> running;
};

// A zero exit code together with the splash line shows the child reached sign-in. Every listed box
// must then exist as a lower-cased .kevra file in Documents.
TEST_F(StartupTest, FirstStartCreatesEveryBoxInDocumentsAndShowsSignIn) {
    const Run r = runToFirstScreen();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("tillora: showing tillora::Splash")) << r.out.toStdString();
    for (const QString &name : kBoxNames) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(QDir(documents()).filePath(name.toLower() + ".kevra")));
    }
    // The archive is opened only when there is something to move.
    EXPECT_FALSE(QFile::exists(QDir(documents()).filePath("boldersales.kevra")));
    // No box lands in the application-support folder; the crash reports do.
    EXPECT_TRUE(QDir(appData()).entryList({"*.kevra"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(appData() + "/crash-reports").exists());
}

// Seeds one bill dated before this month and one dated now, then lets the program start.
// Afterwards only the current bill should remain in the bills box, and the older one should be
// found by its month in the archive.
TEST_F(StartupTest, BillsOfEarlierMonthsAreArchivedBeforeSignIn) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate firstOfMonth(now.date().year(), now.date().month(), 1);
    QString oldId, newId;
    withBoxes([&] {
        // The clock is fixed only for the create call, so each bill is created at the given
        // instant.
        auto make = [](const QDateTime &at) {
            ScopedFixedClock clock(at);
            return BillModel::create({.billNo = "1", .cashierId = std::nullopt, .customerId = std::nullopt,
                                      .customerName = std::nullopt, .deliveryPersonId = std::nullopt,
                                      .deliveryType = DeliveryType::inShop, .discountOverall = 0.0, .items = {},
                                      .paidAmount = 5.0, .paymentMethod = PaymentMethod::cash, .tenderAmount = 5.0});
        };
        // Noon three days before the 1st always falls in the previous month; for example, 1 March
        // gives 26 February at 12:00.
        const BillModel old = make(firstOfMonth.addDays(-3).startOfDay().addSecs(12 * 3600));
        const BillModel current = make(now);
        oldId = old.id;
        newId = current.id;
        kevra::await(BillDB::saveBill(old));
        kevra::await(BillDB::saveBill(current));
    });

    const Run r = runToFirstScreen();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    withBoxes([&] {
        EXPECT_EQ(DB::bills().keys().size(), 1u);
        EXPECT_TRUE(DB::bills().containsKey(newId));
        EXPECT_FALSE(DB::bills().containsKey(oldId));
        const auto archived = kevra::await(SalesArchiver::getOlderSalesForMonth(firstOfMonth.addDays(-3).startOfDay()));
        ASSERT_EQ(archived.size(), 1u);
        EXPECT_EQ(archived.front().id, oldId);
    });
}

// 2500 bills spaced ten minutes apart span 2500 × 600 s, about 17.4 days, from the start of last
// month, so all of them stay in last month. The output must show the start window painted before
// the archive timing line, that line before the splash, and an empty bills box afterwards.
TEST_F(StartupTest, AMonthOfManyBillsToArchiveShowsTheStartWindowUntilTheRunHasEnded) {
    const QDate today = QDate::currentDate();
    const QDateTime lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1).startOfDay();
    withBoxes([&] {
        kevra::Map bills;
        for (int i = 0; i < 2500; ++i) {
            ScopedFixedClock clock(lastMonth.addSecs(600 * i));
            const BillModel b = BillModel::create({.billNo = QString::number(1000 + i), .cashierId = std::nullopt,
                                                   .customerId = std::nullopt, .customerName = std::nullopt,
                                                   .deliveryPersonId = std::nullopt, .deliveryType = DeliveryType::inShop,
                                                   .discountOverall = 0.0, .items = {}, .paidAmount = 5.0,
                                                   .paymentMethod = PaymentMethod::cash, .tenderAmount = 5.0});
            // All bills are collected into one map and written with a single putAll.
            bills.append(Value(b.id), Value(b.toMap()));
        }
        kevra::await(DB::bills().putAll(bills));
    });

    const Run r = runToFirstScreen();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // indexOf returns -1 for a missing line. painted is asserted non-negative, and a missing
    // archive or splash line fails the EXPECT_LT checks because -1 precedes any found index.
    const qsizetype painted = r.out.indexOf("tillora: first paint tillora::StartWindow");
    const qsizetype archived = r.out.indexOf("tillora: archive run took");
    const qsizetype signIn = r.out.indexOf("tillora: showing tillora::Splash");
    ASSERT_GE(painted, 0) << r.out.toStdString();
    EXPECT_LT(painted, archived);
    EXPECT_LT(archived, signIn);
    withBoxes([&] { EXPECT_EQ(DB::bills().length(), 0u); });
}

// Not only a busy bills box: boxes as large in any kind (here a big catalogue's worth of bytes in
// the main box) take a while to open, and the start window is painted before they do.
TEST_F(StartupTest, LargeBoxesOfAnyKindShowTheStartWindowBeforeTheyOpen) {
    // 40 << 20 gives 40 MiB of filler stored under one key of the main box, enough that opening
    // the box takes a while.
    withBoxes([&] { kevra::await(DB::main().put("padding", Value::bytes(QByteArray(40 << 20, 'x')))); });

    const Run r = runToFirstScreen();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const qsizetype painted = r.out.indexOf("tillora: first paint tillora::StartWindow");
    const qsizetype signIn = r.out.indexOf("tillora: showing tillora::Splash");
    ASSERT_GE(painted, 0) << r.out.toStdString();
    EXPECT_LT(painted, signIn);
}

// A box can be held in two ways: by a second running copy of the program, or by an engine in this
// process holding only bStaffs. In both cases the new run must exit non-zero without crashing
// (-1), print the already-running message, never reach a screen, and leave the holder's lock file
// in place.
TEST_F(StartupTest, HeldBoxesStopStartUpWithAMessage) {
    struct Case {
        const char *name;
        bool secondCopy; // else this process holds one box that is opened late
    };
    const Case cases[] = {{"a second copy of the program", true}, {"one box held elsewhere", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<kevra::KevraImpl> holder;
        if (c.secondCopy) {
            auto *first = new QProcess;
            running.push_back(first);
            first->setProcessEnvironment(environment("TILLORA_ANNOUNCE_START"));
            first->start(TILLORA_BINARY, QStringList());
            QByteArray out;
            while (!out.contains("tillora: showing") && first->waitForReadyRead(60000)) out += first->readAllStandardOutput();
            ASSERT_TRUE(out.contains("tillora: showing")) << first->readAllStandardError().toStdString();
        } else {
            // The optional engine is declared inside the loop body, so it exists only in this case
            // and is destroyed at the end of the pass.
            holder.emplace();
            holder->init(documents());
            kevra::await(holder->openBox("bStaffs"));
        }

        const Run r = runToFirstScreen();
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.exitCode, -1) << "crashed or timed out: " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Tillora is already running.")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("tillora: showing"));
        // The holder keeps its lock.
        EXPECT_TRUE(QFile::exists(QDir(documents()).filePath(c.secondCopy ? "bmain.lock" : "bstaffs.lock")));

        // The first copy must still be running, showing the refused start did not take it down. It
        // is killed here so the next case starts with nothing held; it also stays in running for
        // TearDown.
        if (c.secondCopy) {
            EXPECT_EQ(running.back()->state(), QProcess::Running);
            running.back()->kill();
            running.back()->waitForFinished(10000);
        } else {
            kevra::await(holder->box("bStaffs")->close());
        }
    }
}

// While a first copy is showing, this compares a direct second start with one made through the
// launch script under bash. TILLORA_BUILD_DIR is set to the binary's folder for the script. Both
// must fail with the same exit code and identical stderr, holding the already-running message
// exactly once and nothing from the script. The first copy must keep running.
TEST_F(StartupTest, LaunchingWhileTilloraRunsSaysWhatASecondStartOfTheAppSays) {
    auto *first = new QProcess;
    running.push_back(first);
    first->setProcessEnvironment(environment("TILLORA_ANNOUNCE_START"));
    first->start(TILLORA_BINARY, QStringList());
    QByteArray announced;
    while (!announced.contains("tillora: showing") && first->waitForReadyRead(60000))
        announced += first->readAllStandardOutput();
    ASSERT_TRUE(announced.contains("tillora: showing")) << first->readAllStandardError().toStdString();

    // The direct run supplies the exit code and stderr that the scripted launch must match.
    const Run direct = runToFirstScreen();
    QProcess launch;
    QProcessEnvironment env = environment("TILLORA_EXIT_AFTER_START");
    env.insert("TILLORA_BUILD_DIR", QFileInfo(QStringLiteral(TILLORA_BINARY)).absolutePath());
    launch.setProcessEnvironment(env);
    launch.start("/bin/bash", {QStringLiteral(TILLORA_LAUNCH_SCRIPT)});
    ASSERT_TRUE(launch.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(launch.readAllStandardError());

    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), direct.exitCode);
    EXPECT_NE(launch.exitCode(), 0);
    EXPECT_EQ(err, direct.err); // the app's own message, and nothing of the script's
    EXPECT_EQ(err.count("Tillora is already running."), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("close it first")) << err.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

} // namespace

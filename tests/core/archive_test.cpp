/*
 * Exercises SalesArchiver, which moves bills dated before the current month from the bills box
 * into an archive box and records the run's month in lastArchivedMonth. The archive box is shared
 * by a count of users: acquireArchive opens it or adds a user, and releaseArchive drops one and
 * closes the box when none remain. Queries such as getOlderSalesForDate and withArchive take and
 * give back a user themselves. Each test fixes the clock, seeds bills, and checks what moved, what
 * stayed, and what ReportsDB counts with and without the archive.
 */
#include <QFile>

#include "core_test_support.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

class ArchiveTest : public CoreTest {
protected:
    void TearDown() override {
        // No test may leave a user behind for the next one.
        EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
        // The last release must also close the box, not just bring the count to zero.
        EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));
        CoreTest::TearDown();
    }

    // The archive box opened for a look, closed again.
    kevra::Map archived() {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        // The contents are copied into a local map before the release, since the box may close
        // once this user lets go.
        const kevra::Map all = box->toMap();
        wait(SalesArchiver::releaseArchive());
        return all;
    }
    // Writes bills straight into the archive as if a run had moved them, using one acquisition for
    // all of them.
    void putArchived(const std::vector<BillModel> &bills) {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        for (const BillModel &b : bills) store(*box, b);
        wait(SalesArchiver::releaseArchive());
    }
    // Both the mixed-case and the lower-cased spelling of the file name are checked.
    bool archiveFileExists() const { return QFile::exists(dir.filePath("bolderSales.kevra")) || QFile::exists(dir.filePath("boldersales.kevra")); }
};

// With no bills, the run still records the month without zero padding (March 2025 is 2025-3) and
// never creates the archive file.
TEST_F(ArchiveTest, FirstStartWithNoBillsOnlyWritesTheMonth) {
    ScopedFixedClock clock(at(2025, 3, 9, 8));
    wait(SalesArchiver::archiveOldSales());
    EXPECT_EQ(DB::main().get("lastArchivedMonth"), Value("2025-3"));
    EXPECT_FALSE(archiveFileExists());
}

// The boundary is midnight at the start of the 1st. A bill at 23:59:59.999 on 28 February moves
// and one at 00:00 on 1 March stays, although the store hours would put that early bill on the
// 28th.
TEST_F(ArchiveTest, MonthChangeMovesExactlyTheBillsBeforeTheFirst) {
    setStoreHours("18:00", "02:00"); // store hours play no part: the archive goes by calendar
    const BillModel january = store(DB::bills(), billAt(at(2025, 1, 5, 10), 1.0));
    const BillModel lastInstant = store(DB::bills(), billAt(at(2025, 2, 28, 23, 59, 59, 999), 2.0));
    const BillModel firstInstant = store(DB::bills(), billAt(at(2025, 3, 1, 0, 0), 4.0));
    const BillModel march = store(DB::bills(), billAt(at(2025, 3, 1, 7, 30), 8.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    ScopedFixedClock clock(at(2025, 3, 1, 8));

    wait(SalesArchiver::archiveOldSales());
    settle();
    const kevra::Map moved = archived();
    EXPECT_EQ(moved, (kevra::Map{{Value(january.id), Value(january.toMap())}, {Value(lastInstant.id), Value(lastInstant.toMap())}}));
    std::vector<kevra::Key> left = DB::bills().keys();
    EXPECT_EQ(left, (std::vector<kevra::Key>{kevra::Key(firstInstant.id), kevra::Key(march.id)}));
    EXPECT_EQ(DB::main().get("lastArchivedMonth"), Value("2025-3"));
}

// The stored month is compared as text with the current one, so only exactly 2025-3 skips the run.
// A zero-padded form, last month, an absent key or a number all trigger the run, and each is
// overwritten with 2025-3.
TEST_F(ArchiveTest, RunsOnlyWhenTheStoredMonthDiffersAsText) {
    struct Case {
        const char *name;
        Value stored;
        bool runs;
    };
    const Case cases[] = {
        {"same month", Value("2025-3"), false},
        {"zero-padded month", Value("2025-03"), true},
        {"last month", Value("2025-2"), true},
        {"absent", Value(), true},
        {"a number", Value(int64_t(20253)), true},
    };
    ScopedFixedClock clock(at(2025, 3, 20, 9));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh February bill each pass shows whether that pass's run moved it; the bills box is
        // cleared at the end of the pass.
        const BillModel old = store(DB::bills(), billAt(at(2025, 2, 10), 1.0));
        if (c.stored.isNull())
            wait(DB::main().deleteKey("lastArchivedMonth"));
        else
            wait(DB::main().put("lastArchivedMonth", c.stored));
        wait(SalesArchiver::archiveOldSales());
        settle();
        EXPECT_EQ(DB::bills().containsKey(old.id), !c.runs);
        EXPECT_EQ(DB::main().get("lastArchivedMonth"), c.runs ? Value("2025-3") : c.stored);
        wait(DB::bills().clear());
    }
}

// Once the month is recorded, a second start in that month moves nothing, so the archive holds
// only the first bill.
TEST_F(ArchiveTest, SecondStartInTheSameMonthDoesNothing) {
    ScopedFixedClock clock(at(2025, 3, 2, 9));
    store(DB::bills(), billAt(at(2025, 2, 10), 1.0));
    wait(SalesArchiver::archiveOldSales());
    // A bill of last month arriving later stays until next month's run.
    const BillModel late = store(DB::bills(), billAt(at(2025, 2, 11), 2.0));
    wait(SalesArchiver::archiveOldSales());
    settle();
    EXPECT_TRUE(DB::bills().containsKey(late.id));
    EXPECT_EQ(archived().size(), 1u);
}

// Two unreadable entries, a broken bill map under 0BROKEN and a plain string under integer key 7,
// each log one debug line and stay in the bills box. Both good bills still move and the month is
// still recorded. The log lines follow the key order, with the integer key first.
TEST_F(ArchiveTest, UnreadableBillStaysAndTheRunGoesOn) {
    const BillModel first = store(DB::bills(), billAt(at(2025, 2, 1), 1.0));
    const BillModel second = store(DB::bills(), billAt(at(2025, 2, 3), 2.0));
    wait(DB::bills().put("0BROKEN", Value(brokenBillMap(first))));
    wait(DB::bills().put(int64_t(7), Value("not a bill")));
    ScopedFixedClock clock(at(2025, 3, 4, 9));
    DebugLines debug;
    wait(SalesArchiver::archiveOldSales());
    settle();
    const QStringList lines = debug.captured();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("7")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("0BROKEN")) << lines[1].toStdString();
    EXPECT_EQ(DB::bills().keys(), (std::vector<kevra::Key>{kevra::Key(int64_t(7)), kevra::Key("0BROKEN")}));
    const kevra::Map moved = archived();
    EXPECT_TRUE(moved.contains(Value(first.id)));
    EXPECT_TRUE(moved.contains(Value(second.id)));
    EXPECT_EQ(DB::main().get("lastArchivedMonth"), Value("2025-3"));
}

// Each createdAt text, including one in the Berlin spring-forward gap, must reach the archive as a
// map equal to the stored one. The bills box must be emptied, since all these bills fall before 1
// April.
TEST_F(ArchiveTest, ABillIsArchivedExactlyAsStoredWhateverFormItsTimeTakes) {
    ScopedTimeZone berlin("Europe/Berlin");
    const struct {
        const char *what;
        const char *createdAt;
    } cases[] = {
        {"a reading in the spring-forward gap", "2025-03-30T02:30:00.000"}, // reads as 03:30
        {"microseconds", "2025-03-12T10:00:00.000250"},
        {"a zone designator", "2025-03-12T10:00:00Z"},
        {"another form of the text", "2025-03-12 10:00"},
    };
    std::vector<std::pair<QString, kevra::Map>> stored;
    for (const auto &c : cases) {
        // Each map starts from a regular bill, and only its createdAt is overwritten with the text
        // form.
        kevra::Map m = billAt(at(2025, 3, 12), 1.0).toMap();
        m.insert(Value("createdAt"), Value(c.createdAt));
        const QString id = m.value(Value("id")).toString();
        wait(DB::bills().put(id, Value(m)));
        stored.emplace_back(id, m);
    }
    ScopedFixedClock clock(at(2025, 4, 1, 9));
    wait(SalesArchiver::archiveOldSales());
    settle();
    EXPECT_TRUE(DB::bills().keys().empty());
    const kevra::Map moved = archived();
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(moved.value(Value(stored[i].first)), Value(stored[i].second));
    }
}

TEST_F(ArchiveTest, TheRunTellsHowFarItIsFromItsStartToItsEnd) {
    // More bills than one write takes, of two months, and bills of this month among them.
    kevra::Map bills;
    // The first 2500 bills fall in January and the rest in February, on days 1 to 28 by i % 28.
    for (int i = 0; i < 4500; ++i) {
        const BillModel b = billAt(i < 2500 ? at(2025, 1, 1 + i % 28, 10) : at(2025, 2, 1 + i % 28, 10), 1.0);
        bills.append(Value(b.id), Value(b.toMap()));
    }
    for (int i = 0; i < 20; ++i) {
        const BillModel b = billAt(at(2025, 3, 1, 8), 2.0);
        bills.append(Value(b.id), Value(b.toMap()));
    }
    wait(DB::bills().putAll(bills));
    ScopedFixedClock clock(at(2025, 3, 2, 9));
    std::vector<ArchiveProgress> heard;
    // Reports must start at 0 for 2025-01, rise strictly with each report and end at 4500 for
    // 2025-02, always with a total of 4500. The total leaves out the 20 March bills that stay.
    // Months here are zero-padded, unlike lastArchivedMonth.
    wait(SalesArchiver::archiveOldSales([&](const ArchiveProgress &p) { heard.push_back(p); }));
    settle();
    EXPECT_EQ(DB::bills().length(), 20u);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().month, "2025-01");
    EXPECT_EQ(heard.front().done, 0u);
    EXPECT_EQ(heard.back().month, "2025-02");
    EXPECT_EQ(heard.back().done, 4500u);
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].total, 4500u);
        if (i > 0) {
            EXPECT_GT(heard[i].done, heard[i - 1].done);
        }
    }
    // The next start of the month has nothing to do, and says nothing.
    heard.clear();
    wait(SalesArchiver::archiveOldSales([&](const ArchiveProgress &p) { heard.push_back(p); }));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ArchiveTest, InterruptedRunIsCompletedByTheNext) {
    // Cut off after the archive write of `both` and before its delete.
    const BillModel both = billAt(at(2025, 2, 10), 1.0);
    const BillModel notYet = store(DB::bills(), billAt(at(2025, 2, 11), 2.0));
    store(DB::bills(), both);
    putArchived({both});
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    ScopedFixedClock clock(at(2025, 3, 4, 9));
    {
        // While both sits in both boxes, last month's sales count it once: 1 + 2 = 3 rather than
        // 4, and its day lists one bill.
        SCOPED_TRACE("figures while the bill is in both boxes");
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        ReportsDB reports = ReportsDB::current(box.get());
        EXPECT_EQ(reports.saveLastMonthSales(), 3.0);
        EXPECT_EQ(reports.getBillsForDate(at(2025, 2, 10)).valueOrThrow().size(), 1u);
        wait(SalesArchiver::releaseArchive());
    }
    // With February still recorded, this run moves notYet and leaves no copy of both in the bills
    // box.
    wait(SalesArchiver::archiveOldSales());
    settle();
    EXPECT_TRUE(DB::bills().keys().empty());
    EXPECT_EQ(archived(), (kevra::Map{{Value(both.id), Value(both.toMap())}, {Value(notYet.id), Value(notYet.toMap())}}));
}

// Archived bills are grouped by calendar day of creation, ignoring store hours. For 5 February the
// bills at 00:00, 01:30 and 23:00 sum to 2 + 4 + 8 = 14, while 23:59:59.999 on the 4th and 00:00
// on the 6th are left out. The query's time of day does not matter.
TEST_F(ArchiveTest, OlderSalesForDateCountByCalendarDayAndCreationTime) {
    setStoreHours("18:00", "02:00");
    putArchived({
        billAt(at(2025, 2, 4, 23, 59, 59, 999), 1.0),
        billAt(at(2025, 2, 5, 0, 0), 2.0), // midnight begins the 5th
        billAt(at(2025, 2, 5, 1, 30), 4.0), // booked on the 4th, archived on the 5th
        billAt(at(2025, 2, 5, 23, 0), 8.0),
        billAt(at(2025, 2, 6, 0, 0), 16.0),
    });
    ScopedFixedClock clock(at(2025, 3, 10, 12));
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5, 17, 45))), 14.0);
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 7))), 0.0);
    // The overview asks the archive for a day of an earlier month.
    EXPECT_EQ(wait(ReportsDB::current().calculateSalesForDate(at(2025, 2, 5, 9))), 14.0);
}

// A December query covers 1 December 00:00 up to but not including 1 January, so the bills just
// outside either end are left out. The three returned bills come latest first, and October has
// none.
TEST_F(ArchiveTest, OlderSalesForDecemberReachUpToTheFirstOfJanuary) {
    const BillModel first = billAt(at(2024, 12, 1, 0, 0), 1.0);
    const BillModel middle = billAt(at(2024, 12, 15, 10), 2.0);
    const BillModel last = billAt(at(2024, 12, 31, 23, 59, 59, 999), 4.0);
    putArchived({billAt(at(2024, 11, 30, 23, 59, 59, 999), 8.0), last, first, middle, billAt(at(2025, 1, 1, 0, 0), 16.0)});
    ScopedFixedClock clock(at(2025, 3, 10, 12));
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2024, 12, 20)))),
              (std::vector<QString>{last.id, middle.id, first.id}));
    EXPECT_TRUE(wait(SalesArchiver::getOlderSalesForMonth(at(2024, 10, 1))).empty());
}

// Two queries started together each hold the archive, so the count is 2 until both finish, after
// which the box is closed.
TEST_F(ArchiveTest, OverlappingQueriesShareTheBoxUntilTheLastEnds) {
    putArchived({billAt(at(2025, 2, 5), 2.0)});
    QFuture<double> day = SalesArchiver::getOlderSalesForDate(at(2025, 2, 5));
    QFuture<std::vector<BillModel>> month = SalesArchiver::getOlderSalesForMonth(at(2025, 2, 5));
    EXPECT_EQ(SalesArchiver::archiveUsers(), 2);
    EXPECT_EQ(wait(day), 2.0);
    EXPECT_EQ(wait(month).size(), 1u);
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));

    // A user that comes right after the last release gets an open box, not the closing one.
    kevra::BoxPtr a = wait(SalesArchiver::acquireArchive());
    QFuture<void> closing = SalesArchiver::releaseArchive();
    kevra::BoxPtr b = wait(SalesArchiver::acquireArchive());
    EXPECT_TRUE(b->isOpen());
    EXPECT_EQ(b->length(), 1u);
    wait(closing);
    EXPECT_TRUE(b->isOpen());
    wait(SalesArchiver::releaseArchive());
}

// A broken bill in the archive makes both queries fail, and the teardown check shows they still
// released the box. calculateSalesForDate passes the failure on as ReadFailure after logging one
// line prefixed with its own name.
TEST_F(ArchiveTest, FailedQueryReleasesTheBox) {
    kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
    wait(box->put("0BROKEN", Value(brokenBillMap(billAt(at(2025, 2, 5), 1.0)))));
    wait(SalesArchiver::releaseArchive());
    ScopedFixedClock clock(at(2025, 3, 10, 12));
    EXPECT_ANY_THROW(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5))));
    EXPECT_ANY_THROW(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 2, 5))));
    settle();
    DebugLines debug;
    EXPECT_THROW(wait(ReportsDB::current().calculateSalesForDate(at(2025, 2, 5))), ReadFailure);
    ASSERT_EQ(debug.captured().size(), 1);
    EXPECT_TRUE(debug.captured()[0].startsWith("Error in calculateSalesForDate: "));
    settle();
}

// With the archive box, figures reaching before the 1st count the archived bills, by business date.
TEST_F(ArchiveTest, FiguresOfLastMonthCountArchivedBills) {
    putArchived({
        billAt(at(2025, 1, 31, 20), 1000.0),          // the month before last
        billAt(at(2025, 2, 3, 10), 1.0),              // week bucket 1
        billAt(at(2025, 2, 24, 10), 2.0),             // Monday: this week, bucket 4
        billAt(at(2025, 2, 28, 10), 4.0),             // this week, the seven days, bucket 4
    });
    const BillModel march = store(DB::bills(), billAt(at(2025, 3, 1, 10), 8.0));
    ScopedFixedClock clock(at(2025, 3, 2, 12)); // a Sunday: the week began on 24 February

    kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
    ReportsDB reports = ReportsDB::current(box.get());
    // Last month counts 1 + 2 + 4 = 7; the January bill of 1000 lies outside it.
    EXPECT_EQ(reports.saveLastMonthSales(), 7.0);
    const kevra::Map month = reports.saveCurrentMonthReport();
    // This week, starting Monday 24 February, reaches into the archive: 2 + 4 + 8 = 14. This month
    // is the March bill alone.
    EXPECT_EQ(month.value("this_week"), Value(14.0));
    EXPECT_EQ(month.value("this_month"), Value(8.0));
    const kevra::Map days = reports.saveLast7DaysSales();
    EXPECT_EQ(days.value("2025-02-24"), Value(2.0));
    EXPECT_EQ(days.value("2025-02-28"), Value(4.0));
    EXPECT_EQ(days.value("2025-03-01"), Value(8.0));
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    // In last month's weekly buckets, the 3 February bill falls in the first and 2 + 4 = 6 falls
    // in the fourth.
    EXPECT_EQ(weeks.value("lastMonth"), Value::list({Value(1.0), Value(0.0), Value(0.0), Value(6.0)}));
    EXPECT_EQ(ids(reports.getBillsForDate(at(2025, 2, 28)).valueOrThrow()).size(), 1u);
    EXPECT_EQ(ids(reports.getRecentBills().valueOrThrow()), std::vector<QString>{march.id}); // the bills box only
    wait(SalesArchiver::releaseArchive());

    // Without it, only the bills box counts.
    EXPECT_EQ(ReportsDB::current().saveLastMonthSales(), 0.0);
}

// Early on the 1st a shop closing after midnight is still on the last day of the month before,
// whose bills the start-up run has just archived.
TEST_F(ArchiveTest, EarlyHoursOfTheFirstCountTheDayJustArchived) {
    setStoreHours("18:00", "02:00");
    store(DB::bills(), billAt(at(2025, 2, 10, 19), 1.0));
    store(DB::bills(), billAt(at(2025, 2, 28, 20), 2.0));
    store(DB::bills(), billAt(at(2025, 3, 1, 0, 30), 4.0));
    ScopedFixedClock clock(at(2025, 3, 1, 1));
    wait(SalesArchiver::archiveOldSales());
    settle();
    // Only the 00:30 bill of 1 March is left, and with store hours of 18:00 to 02:00 it belongs to
    // 28 February's business day.
    ASSERT_EQ(DB::bills().length(), 1u);

    kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
    ReportsDB reports = ReportsDB::current(box.get());
    const kevra::Map figures = reports.saveCurrentMonthReport();
    // At 01:00 on the 1st, today is 28 February: the archived 20:00 bill plus the 00:30 bill give
    // 2 + 4 = 6. This month is then February and includes the 10 February bill: 1 + 2 + 4 = 7.
    EXPECT_EQ(figures.value("today"), Value(6.0));
    EXPECT_EQ(figures.value("this_month"), Value(7.0));
    EXPECT_EQ(reports.getBillsForDate(at(2025, 2, 28)).valueOrThrow().size(), 2u);
    wait(SalesArchiver::releaseArchive());
}

// withArchive lends the box to a callback and gives it back whether the callback returns or
// throws. While another engine holds the archive, the default need fails without running the
// callback. Need::Optional instead runs the callback with a null box, which length turns into -1.
TEST_F(ArchiveTest, ABorrowedArchiveIsGivenBackWhateverTheReadDoesAndAnOptionalOneMayBeMissing) {
    putArchived({billAt(at(2025, 2, 5), 3.0)});
    using Need = SalesArchiver::ArchiveNeed;
    const auto length = [](kevra::Box *box) { return box ? int(box->length()) : -1; };
    EXPECT_EQ(wait(SalesArchiver::withArchive<int>(length)), 1);
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
    EXPECT_ANY_THROW(wait(SalesArchiver::withArchive<int>([](kevra::Box *) -> int { throw std::runtime_error("unreadable"); })));
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));

    // Held by another process (an engine with a lock of its own): the archive cannot be opened.
    kevra::KevraImpl elsewhere;
    elsewhere.init(dir.path());
    kevra::BoxPtr held = wait(elsewhere.openBox(SalesArchiver::kArchiveBoxName));
    bool ran = false;
    EXPECT_ANY_THROW(wait(SalesArchiver::withArchive<int>([&](kevra::Box *box) { ran = true; return length(box); })));
    EXPECT_FALSE(ran);
    EXPECT_EQ(wait(SalesArchiver::withArchive<int>(length, Need::Optional)), -1);
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
    wait(held->close());
}

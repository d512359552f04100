/*
 * Checks ReportsDB figures against bills stored in the bills box while ScopedFixedClock fixes
 * "now". The figures covered are today, this week and this month, last month, the last seven days,
 * the four week buckets of this month and last month, recent bills, and the bills and sales of one
 * date. Each test stores bills through billAt and then makes a fresh ReportsDB::current(). Its
 * save methods compute a figure, store it, and return it, and the get methods read the stored
 * figure back. Business dates follow setStoreHours, so a sale made after midnight but before
 * closing counts on the day before. A figure that fails gives its zero result and one debug line.
 */
#include "core_test_support.h"
#include "db/reports_db.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Turns a stored list into doubles, so a bucket list compares directly with a std::vector.
std::vector<double> doubles(const Value &list) {
    std::vector<double> out;
    for (const Value &v : list.toList()) out.push_back(v.toDouble());
    return out;
}

// Keeps the map's iteration order, so comparing the vectors checks both the days and their order.
std::vector<std::pair<QString, double>> entries(const kevra::Map &m) {
    std::vector<std::pair<QString, double>> out;
    for (const auto &[k, v] : m) out.emplace_back(k.toString(), v.toDouble());
    return out;
}

// Each month is split into four week buckets, so "nothing" is four zeros, not an empty list.
const std::vector<double> kZeroBuckets{0.0, 0.0, 0.0, 0.0};

} // namespace

using ReportsTest = CoreTest;

// With no bills, every total is zero, yet the last seven days still list seven dated entries, from
// 6 to 12 March.
TEST_F(ReportsTest, EmptyBillsBoxGivesZeros) {
    ScopedFixedClock clock(at(2025, 3, 12, 10));
    ReportsDB reports = ReportsDB::current();
    const kevra::Map month = reports.saveCurrentMonthReport();
    EXPECT_EQ(month, (kevra::Map{{Value("today"), Value(0.0)}, {Value("this_week"), Value(0.0)}, {Value("this_month"), Value(0.0)}}));
    EXPECT_EQ(reports.saveLastMonthSales(), 0.0);
    EXPECT_EQ(entries(reports.saveLast7DaysSales()),
              (std::vector<std::pair<QString, double>>{{"2025-03-06", 0.0}, {"2025-03-07", 0.0}, {"2025-03-08", 0.0},
                                                      {"2025-03-09", 0.0}, {"2025-03-10", 0.0}, {"2025-03-11", 0.0},
                                                      {"2025-03-12", 0.0}}));
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    EXPECT_EQ(doubles(weeks.value("thisMonth")), kZeroBuckets);
    EXPECT_EQ(doubles(weeks.value("lastMonth")), kZeroBuckets);
    EXPECT_TRUE(reports.getRecentBills().valueOrThrow().empty());
    EXPECT_TRUE(reports.getBillsForDate(at(2025, 3, 12)).valueOrThrow().empty());
    EXPECT_EQ(wait(reports.calculateSalesForDate(at(2025, 3, 12))), 0.0);
}

TEST_F(ReportsTest, RecentBillsAreTheTenNewest) {
    std::vector<BillModel> made;
    // Stores one bill a day, on 1 to 12 March at 09:00, each worth its day number. The clock is
    // fixed only afterwards, so bills are ordered by their own time.
    for (int day = 1; day <= 12; ++day) made.push_back(store(DB::bills(), billAt(at(2025, 3, day, 9), day)));
    ScopedFixedClock clock(at(2025, 3, 12, 10));
    std::vector<QString> expected;
    // Indices 11 down to 2 are the bills of 12 down to 3 March, newest first. The bills of the 1st
    // and 2nd fall outside the ten.
    for (int i = 11; i >= 2; --i) expected.push_back(made[static_cast<size_t>(i)].id);
    EXPECT_EQ(ids(ReportsDB::current().getRecentBills().valueOrThrow()), expected);
}

// A shop open 18:00 to 02:00 books its early-morning sales on the day before.
TEST_F(ReportsTest, LateClosingStoreCountsByBusinessDate) {
    setStoreHours("18:00", "02:00");
    // At 01:30 on 5 March the store is still open from the 4th, so this bill counts on 4 March.
    // The 19:00 bill also counts on the 4th, giving 11.0 for that day.
    const BillModel earlyFifth = store(DB::bills(), billAt(at(2025, 3, 5, 1, 30), 10.0));
    const BillModel eveningFourth = store(DB::bills(), billAt(at(2025, 3, 4, 19), 1.0));
    store(DB::bills(), billAt(at(2025, 3, 1, 1), 100.0)); // booked on 28 February
    store(DB::bills(), billAt(at(2025, 3, 5, 19), 1000.0));
    // The week began on Monday 3 March. Today is 1000, the week and the month are 10 + 1 + 1000 =
    // 1011, and last month holds only the 100 booked on 28 February.
    ScopedFixedClock clock(at(2025, 3, 5, 20)); // a Wednesday

    ReportsDB reports = ReportsDB::current();
    const kevra::Map month = reports.saveCurrentMonthReport();
    EXPECT_EQ(month.value("today"), Value(1000.0));
    EXPECT_EQ(month.value("this_week"), Value(1011.0));
    EXPECT_EQ(month.value("this_month"), Value(1011.0));
    EXPECT_EQ(reports.saveLastMonthSales(), 100.0);
    EXPECT_EQ(entries(reports.saveLast7DaysSales()),
              (std::vector<std::pair<QString, double>>{{"2025-02-27", 0.0}, {"2025-02-28", 100.0}, {"2025-03-01", 0.0},
                                                      {"2025-03-02", 0.0}, {"2025-03-03", 0.0}, {"2025-03-04", 11.0},
                                                      {"2025-03-05", 1000.0}}));
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    // The 4th and 5th fall in bucket 0, for days 1 to 7. 28 February falls in February's last
    // bucket.
    EXPECT_EQ(doubles(weeks.value("thisMonth")), (std::vector<double>{1011.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(doubles(weeks.value("lastMonth")), (std::vector<double>{0.0, 0.0, 0.0, 100.0}));
    // Any time of the day names the day.
    EXPECT_EQ(ids(reports.getBillsForDate(at(2025, 3, 4, 23, 59)).valueOrThrow()), (std::vector<QString>{earlyFifth.id, eveningFourth.id}));
    // A date at midnight names the calendar day 5 March, not the business day still open from the
    // 4th. Only the 1000 bill qualifies.
    EXPECT_EQ(reports.getBillsForDate(at(2025, 3, 5, 0, 0)).valueOrThrow().size(), 1u);
    EXPECT_EQ(wait(reports.calculateSalesForDate(at(2025, 3, 4, 8))), 11.0);
    EXPECT_EQ(wait(reports.calculateSalesForDate(at(2025, 3, 5, 8))), 1000.0);
}

TEST_F(ReportsTest, WeekStartsOnMonday) {
    struct Case {
        const char *name;
        QDateTime now;
        double today, week, month, lastMonth;
    };
    // Bills: Sunday 27 July, Monday 28 July, Friday 1 August, Sunday 3 August, Monday 4 August (2025).
    const Case cases[] = {
        // Monday: the week is today alone, the bill of the day before is last week.
        {"on a Monday", at(2025, 8, 4, 15), 8.0, 8.0, 14.0, 3.0},
        // The 3rd, the 1st being a Friday: the week began on Monday 28 July, last month.
        // The bill of the 4th has a later business date and counts as well.
        {"on the 3rd", at(2025, 8, 3, 15), 4.0 + 8.0, 2.0 + 2.0 + 4.0 + 8.0, 14.0, 3.0},
    };
    // Guards the premise the cases depend on: 1 August 2025 is a Friday.
    ASSERT_EQ(QDate(2025, 8, 1).dayOfWeek(), Qt::Friday);
    store(DB::bills(), billAt(at(2025, 7, 27, 10), 1.0));
    store(DB::bills(), billAt(at(2025, 7, 28, 10), 2.0));
    store(DB::bills(), billAt(at(2025, 8, 1, 10), 2.0));
    store(DB::bills(), billAt(at(2025, 8, 3, 10), 4.0));
    store(DB::bills(), billAt(at(2025, 8, 4, 10), 8.0));
    // Each case sets its own clock and makes its own ReportsDB, so figures from one case cannot
    // leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFixedClock clock(c.now);
        ReportsDB reports = ReportsDB::current();
        const kevra::Map month = reports.saveCurrentMonthReport();
        EXPECT_EQ(month.value("today"), Value(c.today));
        EXPECT_EQ(month.value("this_week"), Value(c.week));
        EXPECT_EQ(month.value("this_month"), Value(c.month));
        EXPECT_EQ(reports.saveLastMonthSales(), c.lastMonth);
    }
}

TEST_F(ReportsTest, WeekBucketsOfThisAndLastMonth) {
    struct Case {
        QDate day;
        int bucket;
    };
    // Days 1 to 7 go to bucket 0, days 8 to 14 to bucket 1, and days 15 to 21 to bucket 2. Day 22
    // and every later day, through 31, go to bucket 3, so the last bucket takes the days past the
    // 28th.
    const Case cases[] = {
        {{2025, 3, 1}, 0},  {{2025, 3, 7}, 0},  {{2025, 3, 8}, 1},  {{2025, 3, 14}, 1}, {{2025, 3, 15}, 2},
        {{2025, 3, 21}, 2}, {{2025, 3, 22}, 3}, {{2025, 3, 29}, 3}, {{2025, 3, 30}, 3}, {{2025, 3, 31}, 3},
    };
    std::vector<double> expected(4, 0.0);
    double amount = 1.0;
    for (const Case &c : cases) {
        store(DB::bills(), billAt(QDateTime(c.day, QTime(11, 0)), amount));
        expected[static_cast<size_t>(c.bucket)] += amount;
        amount *= 2; // each day its own bit, so a misplaced day shows
    }
    {
        SCOPED_TRACE("March as this month");
        ScopedFixedClock clock(at(2025, 3, 31, 22));
        ReportsDB reports = ReportsDB::current();
        const kevra::Map weeks = reports.saveMonthlyWeeklySales();
        EXPECT_EQ(doubles(weeks.value("thisMonth")), expected);
        EXPECT_EQ(doubles(weeks.value("lastMonth")), kZeroBuckets);
    }
    {
        SCOPED_TRACE("March as last month");
        // On 2 April, March is last month and April has no bills. The getters then return the
        // lists that saveMonthlyWeeklySales has just stored.
        ScopedFixedClock clock(at(2025, 4, 2, 9));
        ReportsDB reports = ReportsDB::current();
        const kevra::Map weeks = reports.saveMonthlyWeeklySales();
        EXPECT_EQ(doubles(weeks.value("thisMonth")), kZeroBuckets);
        EXPECT_EQ(doubles(weeks.value("lastMonth")), expected);
        EXPECT_EQ(reports.getThisMonthWeeklySales(), kZeroBuckets);
        EXPECT_EQ(reports.getLastMonthWeeklySales(), expected);
    }
}

TEST_F(ReportsTest, JanuaryLooksBackToDecember) {
    // One millisecond before December, so it must stay out of last month. The bill of 15 January
    // 2024 checks that January of the year before is not this month.
    store(DB::bills(), billAt(at(2024, 11, 30, 23, 59, 59, 999), 1.0)); // November: not last month
    store(DB::bills(), billAt(at(2024, 12, 1, 0, 0), 2.0));
    store(DB::bills(), billAt(at(2024, 12, 31, 23, 59, 59, 999), 4.0));
    store(DB::bills(), billAt(at(2024, 1, 15, 10), 8.0)); // January of the year before
    store(DB::bills(), billAt(at(2025, 1, 1, 0, 0), 16.0));
    ScopedFixedClock clock(at(2025, 1, 15, 10));
    ReportsDB reports = ReportsDB::current();
    // Last month is December 2024: 2 + 4 = 6. The 1 December bill goes in bucket 0 and the 31
    // December bill in bucket 3.
    EXPECT_EQ(reports.saveLastMonthSales(), 6.0);
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    EXPECT_EQ(doubles(weeks.value("lastMonth")), (std::vector<double>{2.0, 0.0, 0.0, 4.0}));
    EXPECT_EQ(doubles(weeks.value("thisMonth")), (std::vector<double>{16.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(reports.saveCurrentMonthReport().value("this_month"), Value(16.0));
}

TEST_F(ReportsTest, GettersGiveDefaultsThenTheSavedFigures) {
    store(DB::bills(), billAt(at(2025, 2, 20, 10), 3.5));
    store(DB::bills(), billAt(at(2025, 3, 11, 10), 2.25));
    ScopedFixedClock clock(at(2025, 3, 12, 10));
    ReportsDB reports = ReportsDB::current();
    // Before any save, the getters give zeros, an empty day map and four zero buckets, not an
    // error.
    EXPECT_EQ(reports.getTodaysSales(), 0.0);
    EXPECT_EQ(reports.getThisWeekSales(), 0.0);
    EXPECT_EQ(reports.getThisMonthSales(), 0.0);
    EXPECT_EQ(reports.getLastMonthSales(), 0.0);
    EXPECT_TRUE(reports.getWeeklySalesData().isEmpty());
    EXPECT_EQ(reports.getThisMonthWeeklySales(), kZeroBuckets);
    EXPECT_EQ(reports.getLastMonthWeeklySales(), kZeroBuckets);

    const kevra::Map month = reports.saveCurrentMonthReport();
    EXPECT_EQ(reports.getTodaysSales(), 0.0);
    // 11 March is a Tuesday in the week from Monday 10 March, so it counts this week. Today, the
    // 12th, has no bill.
    EXPECT_EQ(reports.getThisWeekSales(), 2.25);
    EXPECT_EQ(reports.getThisMonthSales(), 2.25);
    EXPECT_EQ(Value(reports.getThisMonthSales()), month.value("this_month"));
    EXPECT_EQ(reports.saveLastMonthSales(), 3.5);
    EXPECT_EQ(reports.getLastMonthSales(), 3.5);
    const kevra::Map days = reports.saveLast7DaysSales();
    EXPECT_EQ(reports.getWeeklySalesData(), days);
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    EXPECT_EQ(reports.getThisMonthWeeklySales(), doubles(weeks.value("thisMonth")));
    // 20 February is in days 15 to 21, which is bucket 2 of last month.
    EXPECT_EQ(reports.getLastMonthWeeklySales(), (std::vector<double>{0.0, 0.0, 3.5, 0.0}));

    // A stored figure of another type fails the getter.
    wait(DB::reports().put("todaySales", Value(int64_t(5))));
    // A stored int64 where a double is expected makes the getter throw. There is no conversion
    // between number kinds.
    EXPECT_THROW(reports.getTodaysSales(), RecordError);
    wait(DB::reports().put("thisMonthWeeklySales", Value("none")));
    EXPECT_THROW(reports.getThisMonthWeeklySales(), RecordError);
}

TEST_F(ReportsTest, ExactDecimalSumsAndDoubleWeekBuckets) {
    kevra::Map all;
    for (int i = 0; i < 200; ++i) {
        // 200 bills of 0.1 each are spread over 10, 11 and 12 March, with the seconds varied so
        // their times differ.
        const BillModel b = billAt(at(2025, 3, 10 + i % 3, 9, 0, i % 60), 0.1);
        all.append(Value(b.id), Value(b.toMap()));
    }
    wait(DB::bills().putAll(all));
    ScopedFixedClock clock(at(2025, 3, 12, 18));
    ReportsDB reports = ReportsDB::current();
    const kevra::Map month = reports.saveCurrentMonthReport();
    // The totals come out exactly 20.0, which adding 0.1 as a double 200 times would not give.
    EXPECT_EQ(month.value("this_month").toDouble(), 20.0);
    EXPECT_EQ(month.value("this_week").toDouble(), 20.0);
    const kevra::Map weeks = reports.saveMonthlyWeeklySales();
    // 10 to 12 March all fall in bucket 1, and its value is the unrounded double sum, unlike the
    // totals.
    EXPECT_EQ(doubles(weeks.value("thisMonth")), (std::vector<double>{0.0, 20.000000000000014, 0.0, 0.0}));
}

// A figure that cannot be formed leaves one debug line, gives its zero result, stores nothing and is
// kept for the screen to tell; the bills of a day are a failed read and a day's total a failed future,
// never a total of 0.
TEST_F(ReportsTest, FailuresGiveZeroResultsAndOneDebugLineAndAreKeptToBeTold) {
    struct Setup {
        const char *name;
        std::function<void()> apply;
        // The closing-time break leaves recent bills readable, since listing them needs no
        // business date.
        bool recentBillsFail; // they need no business dates
    };
    const Setup setups[] = {
        {"a bill map that does not decode",
         [] { wait(DB::bills().put("BROKEN", Value(brokenBillMap(billAt(at(2025, 3, 11), 1.0))))); }, true},
        {"a stored value that is no map", [] { wait(DB::bills().put("BROKEN", Value("bill"))); }, true},
        {"a closing time without minutes", [] { wait(DB::main().put("branchClosingTime", Value("02"))); }, false},
    };
    struct Operation {
        const char *debugText;
        // True when the operation gives its zero result or, for the two reads of one day, fails.
        // "kept" tells whether failure() holds the error afterwards; the two day reads do not keep
        // it.
        std::function<bool(ReportsDB &)> givesZero; // or fails
        bool kept = true;                           // in failure()
    };
    const Operation operations[] = {
        {"Error in getBillsForDate: ", [](ReportsDB &r) { return !r.getBillsForDate(at(2025, 3, 11)).ok(); }, false},
        {"Error in calculateSalesForDate: ",
         [](ReportsDB &r) {
             // The day's total must fail with ReadFailure. If it resolves, even to 0, the case
             // fails.
             try {
                 wait(r.calculateSalesForDate(at(2025, 3, 11)));
                 return false;
             } catch (const ReadFailure &) {
                 return true;
             }
         },
         false},
        {"Error in currentMonthReport: ",
         [](ReportsDB &r) {
             return r.saveCurrentMonthReport() ==
                    kevra::Map{{Value("today"), Value(0.0)}, {Value("this_week"), Value(0.0)}, {Value("this_month"), Value(0.0)}};
         }},
        {"Error in lastMonthSales: ", [](ReportsDB &r) { return r.saveLastMonthSales() == 0.0; }},
        {"Error in getLast7DaysSales: ", [](ReportsDB &r) { return r.saveLast7DaysSales().isEmpty(); }},
        {"Error in getMonthlyWeeklySales: ",
         [](ReportsDB &r) {
             // The weekly buckets fail to exactly two keys, each with four zeros, while the last
             // seven days fail to an empty map.
             const kevra::Map m = r.saveMonthlyWeeklySales();
             return m.size() == 2 && doubles(m.value("thisMonth")) == kZeroBuckets &&
                    doubles(m.value("lastMonth")) == kZeroBuckets;
         }},
    };
    ScopedFixedClock clock(at(2025, 3, 12, 10));
    // A valid bill worth 5 on 11 March makes a zero result different from the real figure.
    store(DB::bills(), billAt(at(2025, 3, 11), 5.0));
    for (const Setup &s : setups) {
        SCOPED_TRACE(s.name);
        // Clears what the previous setup left behind, so only this setup's break is present.
        wait(DB::main().deleteKey("branchClosingTime"));
        wait(DB::bills().deleteKey("BROKEN"));
        s.apply();
        for (const Operation &op : operations) {
            SCOPED_TRACE(op.debugText);
            // Each operation gets a fresh ReportsDB, so a failure kept by one operation is not
            // seen by the next.
            ReportsDB reports = ReportsDB::current();
            DebugLines debug;
            EXPECT_TRUE(op.givesZero(reports));
            const QStringList lines = debug.captured();
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(op.debugText)) << lines[0].toStdString();
            EXPECT_GT(lines[0].size(), qsizetype(strlen(op.debugText))); // the failure's description follows
            // No failing operation may leave a figure in the reports box.
            EXPECT_TRUE(DB::reports().keys().empty());
            EXPECT_EQ(reports.failure().has_value(), op.kept);
        }
        if (s.recentBillsFail)
            EXPECT_FALSE(ReportsDB::current().getRecentBills().ok());
        else
            EXPECT_EQ(ReportsDB::current().getRecentBills().valueOrThrow().size(), 1u);
    }
}

// Bills read for an earlier overview are not read again, so a changed or removed one must not keep
// its old figures.
TEST_F(ReportsTest, ABillChangedOrRemovedSinceAnEarlierOverviewCountsAsItIsNow) {
    ScopedFixedClock clock(at(2025, 3, 12, 10));
    store(DB::bills(), billAt(at(2025, 3, 12, 9), 5.0));
    const BillModel changed = store(DB::bills(), billAt(at(2025, 3, 12, 9, 30), 2.0));
    const BillModel removed = store(DB::bills(), billAt(at(2025, 3, 11, 9), 3.0));
    // Today is 5 + 2 = 7, and the month adds the 3 of the 11th to give 10.
    const kevra::Map before = ReportsDB::current().saveCurrentMonthReport();
    EXPECT_EQ(before.value("today").toDouble(), 7.0);
    EXPECT_EQ(before.value("this_month").toDouble(), 10.0);

    BillModel again = billAt(at(2025, 3, 12, 9, 30), 7.0);
    // Reuses the id, so storing it replaces the 2.0 bill with a 7.0 one at the same time.
    again.id = changed.id;
    store(DB::bills(), again);
    wait(DB::bills().deleteKey(removed.id));
    ReportsDB reports = ReportsDB::current();
    const kevra::Map after = reports.saveCurrentMonthReport();
    // Today is 5 + 7 = 12. With the 11th's bill removed, the month is also 12.
    EXPECT_EQ(after.value("today").toDouble(), 12.0);
    EXPECT_EQ(after.value("this_month").toDouble(), 12.0);
    const std::vector<BillModel> recent = reports.getRecentBills().valueOrThrow();
    ASSERT_EQ(recent.size(), 2u);
    // The changed bill at 09:30 is the newest, and its total is its current 7, not the earlier 2.
    EXPECT_EQ(recent.front().id, changed.id);
    EXPECT_EQ(ReportsDB::billTotal(recent.front()), 7.0);
}

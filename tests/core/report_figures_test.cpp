#include <QDir>
#include <QFile>

#include "calculations/report_figures.h"
#include "core_test_support.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// February in the archive (without the month figures of an archive run), March in the bills box,
// seen on Sunday 2 March: the week began on Monday 24 February.
class ReportFiguresTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        for (const BillModel &b : {early, monday, friday}) store(*box, b);
        wait(SalesArchiver::releaseArchive());
        store(DB::bills(), march);
    }
    void TearDown() override {
        // Every path gives the archive back.
        EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
        EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));
        CoreTest::TearDown();
    }

    const BillModel early = billAt(at(2025, 2, 3, 10), 1.0);
    const BillModel monday = billAt(at(2025, 2, 24, 10), 2.0);
    const BillModel friday = billAt(at(2025, 2, 28, 10), 4.0);
    const BillModel march = billAt(at(2025, 3, 1, 10), 8.0);
    ScopedFixedClock clock{at(2025, 3, 2, 12)};
};

TEST_F(ReportFiguresTest, ARefreshCountsTheArchivedBillsAndListsRecentOnesFromTheBillsBox) {
    const RefreshedReports refreshed = wait(refreshReportFigures());
    EXPECT_EQ(ids(refreshed.recent), std::vector<QString>{march.id});
    EXPECT_FALSE(refreshed.recentError);

    const ReportFigures f = cachedReportFigures();
    EXPECT_EQ(f.today, 0.0);
    EXPECT_EQ(f.thisWeek, 14.0);
    EXPECT_EQ(f.thisMonth, 8.0);
    EXPECT_EQ(f.lastMonth, 7.0);
    EXPECT_EQ(f.weeklySalesData.value("2025-02-28"), Value(4.0));
    EXPECT_EQ(f.lastMonthWeeks, (std::vector<double>{1.0, 0.0, 0.0, 6.0}));
    EXPECT_EQ(f.thisMonthWeeks, (std::vector<double>{8.0, 0.0, 0.0, 0.0}));
}

TEST_F(ReportFiguresTest, ADayBeforeThisMonthIsAnsweredFromTheArchive) {
    EXPECT_EQ(ids(wait(billsForBusinessDay(at(2025, 2, 28)))), std::vector<QString>{friday.id});
    EXPECT_EQ(ids(wait(billsForBusinessDay(at(2025, 3, 1)))), std::vector<QString>{march.id});
    EXPECT_EQ(wait(salesForDate(at(2025, 2, 24))), 2.0);
    EXPECT_EQ(wait(salesForDate(at(2025, 3, 1))), 8.0);
}

TEST_F(ReportFiguresTest, ACachedFigureOfAnotherKindCountsAsZeroAndIsNamed) {
    EXPECT_FALSE(cachedReportFigures().failure.has_value());
    wait(DB::reports().put("todaySales", Value(5.0)));
    wait(DB::reports().put("thisWeekSales", Value("junk")));
    wait(DB::reports().put("lastMonthWeeklySales", Value(int64_t(3))));
    const ReportFigures f = cachedReportFigures();
    EXPECT_EQ(f.today, 5.0);
    EXPECT_EQ(f.thisWeek, 0.0);
    EXPECT_EQ(f.lastMonthWeeks, (std::vector<double>{0, 0, 0, 0}));
    // The zero is not passed off as a figure: the first one that could not be read is named.
    EXPECT_EQ(f.failure, QString("Could not read this week's sales: Field \"thisWeekSales\": expected double, found String"));
}

// An archive that cannot be opened leaves its bills out of the earlier months' figures and the refresh
// says so; a day it holds fails, never shows as a day without sales.
TEST_F(ReportFiguresTest, AnArchiveThatCannotBeOpenedIsToldNotCountedAsNoSales) {
    const QString path = ArchivedFigures::current().archivePath();
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    ASSERT_TRUE(QDir().mkpath(path));
    const RefreshedReports refreshed = wait(refreshReportFigures());
    ASSERT_TRUE(refreshed.failure.has_value());
    EXPECT_TRUE(refreshed.failure->startsWith("Could not read the archived sales: ")) << refreshed.failure->toStdString();
    EXPECT_EQ(cachedReportFigures().thisMonth, 8.0) << "this month needs no archive";
    EXPECT_THROW(wait(billsForBusinessDay(at(2025, 2, 28))), ReadFailure);
    EXPECT_THROW(wait(salesForDate(at(2025, 2, 24))), ReadFailure);
    EXPECT_EQ(ids(wait(billsForBusinessDay(at(2025, 3, 1)))), std::vector<QString>{march.id});
    settle();
}

} // namespace

#include <algorithm>

#include "core_test_support.h"
#include "db/archived_figures.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

QStringList idsOf(std::vector<ArchivedSale> sales) {
    std::sort(sales.begin(), sales.end(), [](const ArchivedSale &a, const ArchivedSale &b) { return a.createdAt < b.createdAt; });
    QStringList out;
    for (const ArchivedSale &s : sales) out << s.id;
    return out;
}

// Every figure of the overview, as one text.
QString overview(ReportsDB &r) {
    QStringList parts;
    for (const auto &[k, v] : r.saveCurrentMonthReport()) parts << k.toString() + "=" + QString::number(v.toDouble(), 'g', 17);
    parts << "last=" + QString::number(r.saveLastMonthSales(), 'g', 17);
    for (const auto &[k, v] : r.saveLast7DaysSales()) parts << k.toString() + "=" + QString::number(v.toDouble(), 'g', 17);
    for (const auto &[k, v] : r.saveMonthlyWeeklySales())
        for (const Value &b : v.toList()) parts << k.toString() + "=" + QString::number(b.toDouble(), 'g', 17);
    return parts.join(' ');
}

} // namespace

class ArchivedFiguresTest : public CoreTest {
protected:
    void archiveRun(const QDateTime &at) {
        ScopedFixedClock clock(at);
        wait(SalesArchiver::archiveOldSales());
        settle();
    }
    void putArchived(const BillModel &b) {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        store(*box, b);
        wait(SalesArchiver::releaseArchive());
        settle();
    }
};

TEST_F(ArchivedFiguresTest, TheRunKeepsEachMonthsFiguresAndTheyAnswerAsTheArchiveDoes) {
    EXPECT_TRUE(ArchivedFigures::current().isCurrent()); // nothing archived yet: nothing to read
    setStoreHours("18:00", "02:00");
    const BillModel jan = store(DB::bills(), billAt(at(2025, 1, 31, 23), 1.5));
    const BillModel febEarly = store(DB::bills(), billAt(at(2025, 2, 1, 1, 30), 2.25)); // business day Jan 31
    const BillModel feb = store(DB::bills(), billAt(at(2025, 2, 27, 20), 0.1));
    const BillModel febLast = store(DB::bills(), billAt(at(2025, 2, 28, 23, 59), 0.2));
    const BillModel mar = store(DB::bills(), billAt(at(2025, 3, 1, 1), 4.0)); // stays
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 1, 8));

    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    EXPECT_EQ(idsOf(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 28))), QStringList({febEarly.id, feb.id, febLast.id}));
    EXPECT_EQ(idsOf(figures.salesOfMonths(QDate(2025, 1, 1), QDate(2025, 3, 1))), QStringList({jan.id, febEarly.id, feb.id, febLast.id}));
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1)).front().total, 2.25);

    for (const QDateTime &now : {at(2025, 3, 1, 1, 30), at(2025, 3, 3, 12), at(2025, 3, 6, 12)}) {
        SCOPED_TRACE(now.toString(Qt::ISODate).toStdString());
        ScopedFixedClock clock(now);
        ReportsDB fromFigures = ReportsDB::current(nullptr, &figures);
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        ReportsDB fromArchive = ReportsDB::current(box.get());
        const QString expected = overview(fromArchive);
        EXPECT_EQ(overview(fromFigures), expected);
        wait(SalesArchiver::releaseArchive());
        EXPECT_TRUE(expected.contains("last=")) << expected.toStdString();
    }
    (void)mar;
}

TEST_F(ArchivedFiguresTest, AnArchiveChangedElsewhereIsNoLongerAnsweredFromTheFigures) {
    store(DB::bills(), billAt(at(2025, 2, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    putArchived(billAt(at(2025, 2, 11), 5.0));
    EXPECT_FALSE(ArchivedFigures::current().isCurrent());

    // The next run forms every month again from the archive, the stray bill included.
    store(DB::bills(), billAt(at(2025, 3, 15), 7.0));
    archiveRun(at(2025, 4, 1, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1)).size(), 2u);
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 3, 1), QDate(2025, 3, 1)).size(), 1u);
}

TEST_F(ArchivedFiguresTest, ALaterRunAddsItsMonthAndKeepsTheEarlierOnes) {
    store(DB::bills(), billAt(at(2025, 1, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-1")));
    archiveRun(at(2025, 2, 1, 9));
    store(DB::bills(), billAt(at(2025, 2, 10), 4.0));
    archiveRun(at(2025, 3, 1, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    std::vector<double> totals;
    for (const ArchivedSale &s : figures.salesOfMonths(QDate(2025, 1, 1), QDate(2025, 2, 28))) totals.push_back(s.total);
    EXPECT_EQ(totals, std::vector<double>({3.0, 4.0}));
}

TEST_F(ArchivedFiguresTest, ADaysArchivedTotalComesFromTheFiguresAsTheArchiveWouldGiveIt) {
    setStoreHours("18:00", "02:00"); // the archive counts by calendar day and creation time
    store(DB::bills(), billAt(at(2025, 2, 5, 1, 30), 0.1));
    store(DB::bills(), billAt(at(2025, 2, 5, 23, 59), 0.2));
    store(DB::bills(), billAt(at(2025, 2, 6, 0, 0), 4.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5, 15))), 0.3); // exact decimals
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 6, 15))), 4.0);
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName)); // answered without opening it

    putArchived(billAt(at(2025, 2, 5, 12), 1.0)); // from now on the archive answers
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5, 15))), 1.3);
}

TEST_F(ArchivedFiguresTest, AnArchivedMonthsBillsAreLookedUpByTheFiguresNewestFirst) {
    const BillModel jan = store(DB::bills(), billAt(at(2025, 1, 31, 23, 59), 1.0));
    const BillModel first = store(DB::bills(), billAt(at(2025, 2, 1, 0, 0), 2.0));
    const BillModel late = store(DB::bills(), billAt(at(2025, 2, 27, 8), 3.0));
    const BillModel mid = store(DB::bills(), billAt(at(2025, 2, 14, 8), 4.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    auto ids = [](const std::vector<BillModel> &bills) {
        QStringList out;
        for (const BillModel &b : bills) out << b.id;
        return out;
    };
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 2, 10)))), QStringList({late.id, mid.id, first.id}));
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 1, 10)))), QStringList({jan.id}));

    const BillModel stray = billAt(at(2025, 2, 20, 8), 5.0);
    putArchived(stray); // the figures no longer match: the archive is scanned
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 2, 10)))), QStringList({late.id, stray.id, mid.id, first.id}));
}

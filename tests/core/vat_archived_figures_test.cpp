/*
 * Checks that a month's VAT report computed from the archived figures matches, bit for bit, the
 * report computed by reading the archive box. It also checks that the report falls back to the
 * archive when those figures have gone stale or a month file has been truncated. The fixture
 * archives a February of inexact bills under a fixed clock, then puts one bill back into the live
 * box. fromArchive gives the reference report, and every acquireArchive is paired with
 * releaseArchive because TearDown expects no archive users to be left.
 */
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>

#include "calculations/vat_calculations.h"
#include "core_test_support.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Bills whose doubles do not add up exactly, so another order of summing shows in the last bits.
BillModel awkwardBill(const QDateTime &created, int n) {
    // The fixed clock makes BillModel::create stamp the bill with created. Each bill gets 1 + n %
    // 3 lines, so n = 4 gives two, and the powers of 7 and 3 keep prices from being exact binary
    // fractions.
    ScopedFixedClock clock(created);
    std::vector<BillItemModel> lines;
    for (int i = 0; i < 1 + n % 3; ++i)
        lines.push_back(receiptLine("Item" + QString::number(i), 0.1 * std::pow(7.0, n % 9) + 0.07 * i + 0.3,
                                    0.013 * std::pow(3.0, n % 7) + 0.01,
                                    1.0 + (n + i) % 4, (n % 5 == 0) ? 0.11 : 0.0));
    // Bill numbers differ for each n: n = 3 gives 1000020003. Every fifth n adds a 0.11 line
    // discount.
    return BillModel::create({.billNo = "10000" + QString::number(20000 + n),
                              .cashierId = std::nullopt,
                              .customerId = std::nullopt,
                              .customerName = std::nullopt,
                              .deliveryPersonId = std::nullopt,
                              .deliveryType = DeliveryType::inShop,
                              .discountOverall = 0.0,
                              .items = std::move(lines),
                              .paidAmount = 0.0,
                              .paymentMethod = PaymentMethod::cash,
                              .tenderAmount = 0.0});
}

// Compares every byte of the two reports, so 0.0 and -0.0 differ and even a last-bit rounding
// difference fails, which is stricter than a tolerance compare such as EXPECT_DOUBLE_EQ.
bool sameBits(const VATReportData &a, const VATReportData &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

class VatArchivedFiguresTest : public CoreTest {
protected:
    void TearDown() override {
        EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
        CoreTest::TearDown();
    }
    // February and its neighbours archived on March 2nd; one February bill is left in the bills
    // box as well, as an interrupted run leaves it.
    void archiveFebruary() {
        std::vector<BillModel> february;
        for (int n = 0; n < 80; ++n) {
            // Days run from 1 to 28 while hours and minutes wrap, so n = 30 lands on February 3 at
            // 06:30.
            const BillModel b = store(DB::bills(), awkwardBill(at(2025, 2, 1 + n % 28, n % 24, n % 60), n));
            february.push_back(b);
        }
        store(DB::bills(), awkwardBill(at(2025, 1, 31, 23, 59, 59, 999), 900)); // the instant before
        store(DB::bills(), awkwardBill(at(2025, 3, 1, 0, 0), 901));            // after, stays
        ScopedFixedClock clock(at(2025, 3, 2, 9));
        // Fixing the clock to March 2 makes February and earlier old for the run. The assert below
        // confirms the bills left the live box before one of them is stored back.
        wait(SalesArchiver::archiveOldSales());
        settle();
        ASSERT_FALSE(DB::bills().containsKey(february.front().id));
        store(DB::bills(), february[7]);
    }
    VATReportData fromArchive() {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        const VATReportData r = VATCalculations::getMonthlyVATReport(2025, 2, box.get());
        // The box reference is dropped before releaseArchive, so none outlives the release.
        box.reset();
        wait(SalesArchiver::releaseArchive());
        settle();
        return r;
    }
};

TEST_F(VatArchivedFiguresTest, AnArchivedMonthFromTheFiguresEqualsTheArchiveToTheBit) {
    archiveFebruary();
    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    const VATReportData expected = fromArchive();
    EXPECT_GT(expected.salesVat, 0.0);

    // This is the same month computed from the figures instead of a box, and it must equal the
    // archive reading to the last bit.
    EXPECT_TRUE(sameBits(VATCalculations::getMonthlyVATReport(2025, 2, figures), expected));
    ScopedFixedClock clock(at(2025, 3, 3, 9));
    // With the clock at March 3, February is a past, archived month for the load.
    const VATReportData loaded = wait(VATCalculations::loadMonthlyVATReport(2025, 2));
    EXPECT_TRUE(sameBits(loaded, expected)) << loaded.salesAmount << " " << expected.salesAmount;
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName)); // answered without opening it
    // The neighbouring months, from their own figures, agree as well.
    for (int month : {1, 3}) {
        // Each iteration acquires and releases the archive on its own, which keeps the user count
        // at zero for TearDown.
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        const VATReportData archived = VATCalculations::getMonthlyVATReport(2025, month, box.get());
        box.reset();
        wait(SalesArchiver::releaseArchive());
        EXPECT_TRUE(sameBits(VATCalculations::getMonthlyVATReport(2025, month, figures), archived)) << month;
    }
}

// Figures that no longer match the archive, or that do not read, leave the report to the archive.
TEST_F(VatArchivedFiguresTest, ABillWrittenToTheArchiveElsewhereIsCountedFromTheArchive) {
    archiveFebruary();
    const VATReportData before = fromArchive();
    {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        // Writing straight into the archive box does not go through the archiver, and the next
        // assert requires that this leaves the figures no longer current.
        store(*box, awkwardBill(at(2025, 2, 14, 10), 950));
        box.reset();
        wait(SalesArchiver::releaseArchive());
        settle();
    }
    ASSERT_FALSE(ArchivedFigures::current().isCurrent());
    const VATReportData expected = fromArchive();
    // The extra bill makes the archive total larger, which shows that the load below reads the
    // archive and not the stale figures.
    EXPECT_GT(expected.salesAmount, before.salesAmount);
    ScopedFixedClock clock(at(2025, 3, 3, 9));
    EXPECT_TRUE(sameBits(wait(VATCalculations::loadMonthlyVATReport(2025, 2)), expected));
}

TEST_F(VatArchivedFiguresTest, AMonthFileCutShortFallsBackToTheArchive) {
    archiveFebruary();
    {
        QFile file(QDir(ArchivedFigures::current().folder()).filePath("2025-02.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Halving the month file leaves the figures claiming to be current, as the assert below
        // shows, so only reading the file can reveal the damage.
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    const VATReportData expected = fromArchive();
    ScopedFixedClock clock(at(2025, 3, 3, 9));
    EXPECT_TRUE(sameBits(wait(VATCalculations::loadMonthlyVATReport(2025, 2)), expected));
}

/*
 * Tests the monthly VAT report over live bills and purchases: which sales lines and discounts
 * count, and which purchases count. It also tests where a month starts and ends, how a past month
 * is read from the archive after the monthly run without counting a bill twice, and that an
 * undecodable bill makes the report throw. Helpers build bills and purchases under a fixed clock
 * so that their creation time is the given instant. TearDown checks that no test leaves the
 * archive acquired.
 */
#include "calculations/vat_calculations.h"
#include "core_test_support.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

BillModel billOf(const QDateTime &created, std::vector<BillItemModel> lines, double discountOverall = 0.0) {
    // The clock fixes the creation time, which decides the bill's month. Every bill shares one
    // bill number.
    ScopedFixedClock clock(created);
    return BillModel::create({.billNo = "1000001000",
                              .cashierId = std::nullopt,
                              .customerId = std::nullopt,
                              .customerName = std::nullopt,
                              .deliveryPersonId = std::nullopt,
                              .deliveryType = DeliveryType::inShop,
                              .discountOverall = discountOverall,
                              .items = std::move(lines),
                              .paidAmount = 0.0,
                              .paymentMethod = PaymentMethod::cash,
                              .tenderAmount = 0.0});
}

Purchase purchaseAt(const QDateTime &created, double subtotalPrice, double taxRate, PurchaseStatus status) {
    ScopedFixedClock clock(created);
    // The purchase has one item of quantity 1 priced subtotalPrice, and its status is set
    // afterwards with copyWith.
    Purchase p = Purchase::create({PurchaseItem::create("P1", "Flour", 1.0, subtotalPrice)}, "", "PO-1", taxRate, "V1",
                                  "Vendor");
    return p.copyWith([&](Purchase &x) { x.status = status; });
}

void storePurchase(const Purchase &p) { kevra::await(PurchaseDB::addPurchase(p)); }

} // namespace

class VatCalculationsTest : public CoreTest {
protected:
    void TearDown() override {
        EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
        CoreTest::TearDown();
    }
};

TEST_F(VatCalculationsTest, AnEmptyMonthIsAllZero) {
    EXPECT_EQ(VATCalculations::getMonthlyVATReport(2025, 3), VATReportData{});
}

TEST_F(VatCalculationsTest, SalesAddLineVatButNotTheBillDiscount) {
    struct Case {
        const char *name;
        std::vector<BillItemModel> lines;
        double discountOverall;
        double amount, vat, total;
    };
    // Read the arguments as name, price, VAT and quantity. In the first case, amount is 10 × 2 +
    // 20 = 40 and VAT is 0.5 × 2 + 1 = 2, and the bill discount of 5 leaves both untouched. In the
    // third case, the line discount of 3 comes off the 20 but not off the VAT.
    const std::vector<Case> cases{
        {"two lines, bill discount 5",
         {receiptLine("Tea", 10, 0.5, 2), receiptLine("Cake", 20, 1, 1)}, 5.0, 40.0, 2.0, 42.0},
        {"a kitchen option adds its price, untaxed", {receiptLine("Soup", 15, 1, 1, 0, {{"Extra", 5.0}})}, 0.0, 20.0, 1.0, 21.0},
        {"a line discount is deducted", {receiptLine("Tea", 10, 0.5, 2, 3)}, 0.0, 17.0, 1.0, 18.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the box means each case's month holds only its own bill.
        kevra::await(DB::bills().clear());
        store(DB::bills(), billOf(at(2025, 3, 10), c.lines, c.discountOverall));
        const VATReportData r = VATCalculations::getMonthlyVATReport(2025, 3);
        EXPECT_DOUBLE_EQ(r.salesAmount, c.amount);
        EXPECT_DOUBLE_EQ(r.salesVat, c.vat);
        EXPECT_DOUBLE_EQ(r.salesTotal, c.total);
    }
}

TEST_F(VatCalculationsTest, OnlyReceivedPurchasesCreatedInTheMonthCount) {
    // Only this purchase counts: 100 at a rate of 5 gives VAT 5 and a total of 105.
    storePurchase(purchaseAt(at(2025, 3, 5), 100.0, 5.0, PurchaseStatus::received));
    storePurchase(purchaseAt(at(2025, 3, 6), 1000.0, 5.0, PurchaseStatus::pending));
    storePurchase(purchaseAt(at(2025, 3, 7), 1000.0, 5.0, PurchaseStatus::cancelled));
    // Created last month and received this month: it belongs to last month.
    storePurchase(purchaseAt(at(2025, 2, 27), 1000.0, 5.0, PurchaseStatus::received)
                      .copyWith([](Purchase &p) { p.receivedAt = at(2025, 3, 2); }));
    store(DB::bills(), billOf(at(2025, 3, 10), {receiptLine("Tea", 10, 0.5, 2)}));
    const VATReportData r = VATCalculations::getMonthlyVATReport(2025, 3);
    EXPECT_DOUBLE_EQ(r.purchaseAmount, 100.0);
    EXPECT_DOUBLE_EQ(r.purchaseVat, 5.0);
    EXPECT_DOUBLE_EQ(r.purchaseTotal, 105.0);
    // The March bill is Tea 10 × 2, so sales are 20, VAT 1 and total 21. Each net figure is sales
    // minus purchases, which is negative here.
    EXPECT_DOUBLE_EQ(r.netAmount, 20.0 - 100.0);
    EXPECT_DOUBLE_EQ(r.netVat, 1.0 - 5.0); // more input VAT than output VAT
    EXPECT_DOUBLE_EQ(r.netTotal, 21.0 - 105.0);
}

TEST_F(VatCalculationsTest, TheMonthEndsAtTheFirstInstantOfTheNext) {
    // Half a second before April still belongs to March, while midnight on April 1 belongs to
    // April, so March sums 1 + 4 = 5.
    store(DB::bills(), billOf(at(2025, 3, 31, 23, 59, 59, 500), {receiptLine("Late", 1, 0, 1)}));
    store(DB::bills(), billOf(at(2025, 4, 1, 0, 0, 0, 0), {receiptLine("Early", 2, 0, 1)}));
    store(DB::bills(), billOf(at(2025, 3, 1, 0, 0, 0, 0), {receiptLine("First", 4, 0, 1)}));
    EXPECT_DOUBLE_EQ(VATCalculations::getMonthlyVATReport(2025, 3).salesAmount, 5.0);
    EXPECT_DOUBLE_EQ(VATCalculations::getMonthlyVATReport(2025, 4).salesAmount, 2.0);
    // December runs into January of the next year.
    store(DB::bills(), billOf(at(2025, 12, 31, 23, 0), {receiptLine("Dec", 8, 0, 1)}));
    // The December bound has to roll over into January of the next year, and 8 shows the December
    // bill falls inside it.
    EXPECT_DOUBLE_EQ(VATCalculations::getMonthlyVATReport(2025, 12).salesAmount, 8.0);
}

TEST_F(VatCalculationsTest, LastMonthIsReadFromTheArchiveAfterTheMonthlyRun) {
    const BillModel february = store(DB::bills(), billOf(at(2025, 2, 10), {receiptLine("Tea", 10, 0.5, 2)}));
    store(DB::bills(), billOf(at(2025, 3, 2), {receiptLine("Cake", 20, 1, 1)}));
    storePurchase(purchaseAt(at(2025, 2, 12), 10.0, 5.0, PurchaseStatus::received));
    // At March 3 the run archives February, which moves the February bill out of the live box.
    ScopedFixedClock clock(at(2025, 3, 3, 9));
    wait(SalesArchiver::archiveOldSales());
    ASSERT_FALSE(DB::bills().containsKey(february.id));
    // Interrupted runs can leave a bill in both boxes: it counts once.
    store(DB::bills(), february);

    // Sales stay at 20 with the bill in both boxes. Purchase VAT at 5 on 10 is 0.5, so net VAT is
    // 1 - 0.5 = 0.5.
    const VATReportData r = wait(VATCalculations::loadMonthlyVATReport(2025, 2));
    EXPECT_DOUBLE_EQ(r.salesAmount, 20.0);
    EXPECT_DOUBLE_EQ(r.salesVat, 1.0);
    EXPECT_DOUBLE_EQ(r.purchaseVat, 0.5);
    EXPECT_DOUBLE_EQ(r.netVat, 0.5);
    // The load has closed the archive box again before returning.
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));
    // This month does not need the archive.
    EXPECT_DOUBLE_EQ(wait(VATCalculations::loadMonthlyVATReport(2025, 3)).salesAmount, 20.0);
}

TEST_F(VatCalculationsTest, ABillThatDoesNotDecodeFailsTheReport) {
    const BillModel good = billOf(at(2025, 3, 10), {receiptLine("Tea", 10, 0.5, 2)});
    // The entry is written raw under the bill's id, so the report only meets the problem when it
    // decodes the bill.
    wait(DB::bills().put(good.id, brokenBillMap(good)));
    // April 2 makes March last month, so the second call below goes through the archive path.
    ScopedFixedClock clock(at(2025, 4, 2));
    EXPECT_ANY_THROW(VATCalculations::getMonthlyVATReport(2025, 3));
    EXPECT_ANY_THROW(wait(VATCalculations::loadMonthlyVATReport(2025, 3))); // through the archive path
    // Even after a throw, the archive box is left closed.
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));
}

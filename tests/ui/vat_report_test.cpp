/*
 * Drives the VAT report page through a fixture that fixes the clock on a March day and swaps in a
 * scripted date picker. It also writes bills and received purchases straight to the databases
 * before the page is shown. Each test opens the page with showPage, which waits for the
 * worker-side summing to finish. It then reads the four-column grid through labels named after
 * their row and column. The tests cover an empty month, the colour of the net payable by its sign,
 * switching to an archived month through the year picker, and the export button's notice.
 */
#include <QLabel>
#include <QPushButton>

#include "components/common/load_state.h"
#include "db/bill_db.h"
#include "components/common/theme.h"
#include "db/purchase_db.h"
#include "db/sales_archiver.h"
#include "purchase_test_support.h"
#include "components/common/date_picker.h"
#include "screens/vat_report/vat_report_index.h"
#include "utils/clock.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Answers the date picker as a person would, and remembers what it was asked.
class FakeDatePicker : public DateChooser {
public:
    // Records every request before replying, so a test can check the mode and date bounds the page
    // asked for. The reply comes back as an already finished future, so the page goes on without
    // waiting on a real dialog.
    QFuture<std::optional<QDate>> chooseDate(QWidget *, const DateRequest &request) override {
        asked.push_back(request);
        return kevra::readyFuture(reply);
    }
    // An empty optional plays the part of Cancel, and a date picks the month that contains it.
    std::optional<QDate> reply;
    // Grows by one entry per chooseDate call and is not cleared during a test.
    std::vector<DateRequest> asked;
};

// Builds a bill line in which only price, per-unit tax and quantity vary. The test figures show
// the report takes amount as price times quantity and VAT as unitTax times quantity: line(10, 0.5,
// 2) adds 20.00 and 1.00.
BillItemModel line(double price, double unitTax, double quantity) {
    BillItemModel item;
    item.id = "[#00001]";
    item.name = "Tea";
    item.productId = "P1";
    item.price = price;
    item.unitTax = unitTax;
    item.quantity = quantity;
    return item;
}

} // namespace

class VatReportTest : public PurchaseUiTest {
protected:
    void SetUp() override {
        PurchaseUiTest::SetUp();
        // The picker stays installed for the whole test and is removed in TearDown, so the
        // installed chooser does not outlive the fixture's picker member.
        DateChooser::install(&picker);
    }
    void TearDown() override {
        DateChooser::install(nullptr);
        PurchaseUiTest::TearDown();
    }
    // Makes a fresh report page the only screen and returns once its first load is over, so
    // assertions read summed figures rather than a loading state.
    VatReportIndex *showPage() {
        auto *page = new VatReportIndex;
        navigator->replaceAll(page);
        settle();
        loaded(page);
        return page;
    }
    // The report is summed on a worker.
    static void loaded(VatReportIndex *page) {
        (void)QTest::qWaitFor([&] { return !page->isLoading(); }, 3000);
        // The qWaitFor result is dropped: after 3000 ms the test goes on, and a page still loading
        // shows up as wrong cells. The extra settle lets events queued by the finished load run.
        settle();
    }
    static QString cell(VatReportIndex *page, const QString &row, int column) {
        auto *label = page->findChild<QLabel *>(QStringLiteral("%1_%2").arg(row).arg(column));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Columns 0 to 3 hold particulars, amount, VAT and total, as the header row in the empty-month
    // test shows.
    static QStringList row(VatReportIndex *page, const QString &name) {
        return {cell(page, name, 0), cell(page, name, 1), cell(page, name, 2), cell(page, name, 3)};
    }
    // The clock is fixed to the given moment only while this bill is built and saved; when the
    // scoped clock ends, the fixture's fixed time is back. Every bill has number 1 and cash
    // payment, so tests differ only in time, lines and overall discount.
    void storeBill(const QDateTime &created, std::vector<BillItemModel> lines, double discount = 0) {
        ScopedFixedClock at(created);
        const BillModel bill = BillModel::create({.billNo = "1",
                                                  .cashierId = std::nullopt,
                                                  .customerId = std::nullopt,
                                                  .customerName = std::nullopt,
                                                  .deliveryPersonId = std::nullopt,
                                                  .deliveryType = DeliveryType::inShop,
                                                  .discountOverall = discount,
                                                  .items = std::move(lines),
                                                  .paidAmount = 0,
                                                  .paymentMethod = PaymentMethod::cash,
                                                  .tenderAmount = 0});
        wait(BillDB::saveBill(bill));
    }
    // Stores a one-line purchase of quantity 1 at the given amount and rate, with its status set
    // to received before saving.
    void storeReceived(const QDateTime &created, double amount, double rate) {
        ScopedFixedClock at(created);
        const Purchase p = Purchase::create({PurchaseItem::create("P", "Flour", 1, amount)}, "", "PO", rate, "V", "Acme")
                               .copyWith([](Purchase &x) { x.status = PurchaseStatus::received; });
        wait(PurchaseDB::addPurchase(p));
    }

    FakeDatePicker picker;
    // Pins now to 10:00 on a March day, which makes March the month the page opens on and that day
    // the latest one the picker offers.
    ScopedFixedClock clock{QDateTime(QDate(2025, 3, 20), QTime(10, 0))};
};

TEST_F(VatReportTest, AnEmptyMonthShowsZerosWithThePayableInGreen) {
    VatReportIndex *page = showPage();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->findChild<QLabel *>("monthChipText")->text(), "March 2025");
    EXPECT_EQ(page->findChild<QLabel *>("reportCaption")->text(), "VAT PAYABLE REPORT FOR THE MONTH OF MARCH 2025");
    EXPECT_EQ(row(page, "headerRow"), (QStringList{"Particulars", "Amount", "VAT", "Total"}));
    EXPECT_EQ(row(page, "salesRow"), (QStringList{"Total Sales / Output VAT", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(row(page, "purchasesRow"), (QStringList{"Total Purchases / Input VAT", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(row(page, "netRow"), (QStringList{"Net Sales / VAT Payable", "0.00", "0.00", "0.00"}));
    // A zero net counts as payable in the success colour; a negative net in the next test gets the
    // failure colour.
    EXPECT_TRUE(page->findChild<QLabel *>("netRow_2")->styleSheet().contains(theme::css(theme::success())));
    EXPECT_EQ(page->findChild<QWidget *>("trnBox"), nullptr); // no tax number stored
}

TEST_F(VatReportTest, SalesAndPurchasesWithMoreInputVatShowTheirRowsAndARedPayable) {
    wait(DB::main().put("branchName", Value("Corner Shop")));
    wait(DB::main().put("branchTaxNumber", Value("100200300")));
    wait(DB::main().put("branchTaxNumberLabel", Value("VAT No")));
    // Amount is 2×10 + 1×20 = 40 and VAT is 2×0.5 + 1×1 = 2. The overall discount of 5 leaves the
    // sales row at 40.00, as checked below.
    storeBill(QDateTime(QDate(2025, 3, 3), QTime(9, 0)), {line(10, 0.5, 2), line(20, 1, 1)}, 5);
    // Amount 100 at rate 5 gives 5.00 input VAT and a total of 105.00.
    storeReceived(QDateTime(QDate(2025, 3, 4), QTime(9, 0)), 100, 5);
    VatReportIndex *page = showPage();
    EXPECT_EQ(page->findChild<QLabel *>("storeName")->text(), "Corner Shop");
    EXPECT_EQ(page->findChild<QLabel *>("trnLabel")->text(), "TRN"); // whatever the label setting says
    EXPECT_EQ(page->findChild<QLabel *>("trnNumber")->text(), "100200300");
    EXPECT_EQ(row(page, "salesRow").mid(1), (QStringList{"40.00", "2.00", "42.00"}));
    EXPECT_EQ(row(page, "purchasesRow").mid(1), (QStringList{"100.00", "5.00", "105.00"}));
    // Net is sales minus purchases in each column: 40 − 100 = −60, 2 − 5 = −3 and 42 − 105 = −63.
    EXPECT_EQ(row(page, "netRow").mid(1), (QStringList{"-60.00", "-3.00", "-63.00"}));
    EXPECT_TRUE(page->findChild<QLabel *>("netRow_2")->styleSheet().contains(theme::css(theme::failure())));
}

TEST_F(VatReportTest, AMonthPickedInTheYearPickerIsReadFromTheArchive) {
    storeBill(QDateTime(QDate(2025, 2, 14), QTime(9, 0)), {line(10, 0.5, 2)});
    // A bill at midnight opening the current month stays with the current month, so the opening
    // page shows only its 30.00.
    storeBill(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), {line(30, 1, 1)});
    // The test name and the February figures below expect the earlier bill to be answered from the
    // archive after this run.
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    wait(SalesArchiver::archiveOldSales());
    VatReportIndex *page = showPage();
    EXPECT_EQ(row(page, "salesRow").mid(1), (QStringList{"30.00", "1.00", "31.00"}));

    picker.reply = std::nullopt; // "Cancel"
    click(page->monthChip());
    // The chip opens the picker in year mode, with the earliest day at the start of 2020 and both
    // the starting and latest day equal to the fixed today.
    ASSERT_EQ(picker.asked.size(), 1u);
    EXPECT_TRUE(picker.asked[0].yearMode);
    EXPECT_EQ(picker.asked[0].first, QDate(2020, 1, 1));
    EXPECT_EQ(picker.asked[0].initial, QDate(2025, 3, 20));
    EXPECT_EQ(picker.asked[0].last, QDate(2025, 3, 20));
    EXPECT_EQ(page->findChild<QLabel *>("monthChipText")->text(), "March 2025");

    // Any day inside a month selects that whole month.
    picker.reply = QDate(2025, 2, 9);
    click(page->monthChip());
    // Settles up to 50 times until the caption leaves March, because the reload starts
    // asynchronously. Then loaded waits for the worker to finish summing.
    for (int i = 0; i < 50 && page->findChild<QLabel *>("reportCaption")->text().endsWith("MARCH 2025"); ++i) settle();
    loaded(page);
    EXPECT_EQ(page->findChild<QLabel *>("monthChipText")->text(), "February 2025");
    EXPECT_EQ(page->findChild<QLabel *>("reportCaption")->text(), "VAT PAYABLE REPORT FOR THE MONTH OF FEBRUARY 2025");
    // Only the archived bill counts: amount 2×10 = 20, VAT 2×0.5 = 1, total 21.
    EXPECT_EQ(row(page, "salesRow").mid(1), (QStringList{"20.00", "1.00", "21.00"}));
}

TEST_F(VatReportTest, ExportReportOnlyTellsItIsComing) {
    VatReportIndex *page = showPage();
    click(page->exportButton());
    EXPECT_EQ(lastMessage(), "Export functionality coming soon");
    // The notice is shown with a 4000 ms display time.
    EXPECT_EQ(SnackMessenger::of(window.get())->currentDurationMs(), 4000);
}

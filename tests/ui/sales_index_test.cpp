/*
 * Drives the SalesIndex page through its model, table, month picker and detail dialog with the
 * clock pinned. The tests cover the column texts, fonts and icons of each row, fifty-row paging,
 * and which store each month's bills come from. They also check that an archived month lists the
 * same rows and detail whether it is read beside the archive or from it. SalesReprintTest adds a
 * private print server, so reprints can be checked from the queued bytes. Pages are always opened
 * through open, which waits for the load to finish before any assertion.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/theme.h"
#include "components/month_picker.h"
#include "db/app_user_db.h"
#include "db/archived_figures.h"
#include "receipts/receipt_controller.h"
#include "screens/sales/bill_data_source.h"
#include "screens/sales/sales_index.h"
#include "support/private_cupsd.h"
#include "sales_test_support.h"

using namespace tillora;
using test::at;
using test::saleAt;

namespace {

const QDateTime kNow = at(2025, 3, 20, 15, 0);

// Reads one cell as text. The role argument reaches roles other than display, such as
// BillPageModel::kTotalRole.
QString cell(SalesIndex *page, int row, int column, int role = Qt::DisplayRole) {
    return page->model()->index(row, column).data(role).toString();
}

} // namespace

class SalesIndexTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Clock::setFixed(kNow);
    }

    BillModel store(const BillModel &bill) { return test::store(DB::bills(), bill); }

    SalesIndex *open() {
        auto *page = new SalesIndex;
        navigator->replaceAll(page);
        settle();
        loaded(page); // this month's bills are read on a worker too
        return page;
    }
    // Waits until the page has its bills (an archived month answers later).
    static void loaded(SalesIndex *page) {
        for (int i = 0; i < 200 && page->isLoading(); ++i) QTest::qWait(10);
        settle();
        ASSERT_FALSE(page->isLoading());
    }
    QStringList listedBillNos(SalesIndex *page) {
        QStringList out;
        for (int r = 0; r < page->model()->rowCount(); ++r) out << cell(page, r, BillDataSource::billNo);
        return out;
    }
    // The picker only steps back a year at a time, so this helper can reach the shown year or
    // earlier but not a later one.
    void chooseMonth(SalesIndex *page, int year, int month) {
        QTest::mouseClick(page->monthChip(), Qt::LeftButton);
        settle();
        auto *picker = window->findChild<MonthPickerDialog *>();
        ASSERT_NE(picker, nullptr);
        while (picker->shownYear() > year) QTest::mouseClick(picker->backButton(), Qt::LeftButton);
        QTest::mouseClick(picker->monthButton(month), Qt::LeftButton);
        settle();
        loaded(page);
    }
    // Clicks the row's "Details" where the table draws it.
    static void clickDetails(SalesIndex *page, int row) {
        const std::optional<QPoint> at = page->detailsPoint(row);
        ASSERT_TRUE(at.has_value());
        // The row is scrolled into view first and its point read again afterwards, since scrolling
        // can move where the button is drawn.
        page->table()->scrollTo(page->model()->index(row, BillDataSource::actions));
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, *page->detailsPoint(row));
        settle();
    }
    OverlayDialog *openDetail(SalesIndex *page, int row) {
        clickDetails(page, row);
        return window->findChild<OverlayDialog *>();
    }
    static QString rowValue(OverlayDialog *dialog, const char *rowName) {
        auto *row = dialog->findChild<QWidget *>(rowName);
        if (!row) return QStringLiteral("<none>");
        auto *value = row->findChild<QLabel *>(QStringLiteral("value"));
        return value ? value->text() : QString();
    }
    // Gives back the names of the amount rows present, in the fixed order subtotal, tax, discount,
    // grand total.
    static QStringList amountRows(OverlayDialog *dialog) {
        QStringList out;
        for (const char *name : {"subtotalRow", "taxRow", "discountRow", "grandTotalRow"})
            if (dialog->findChild<QWidget *>(name)) out << name;
        return out;
    }
};

TEST_F(SalesIndexTest, RowsShowEveryColumnWithUnknownCustomersAndMethods) {
    BillModel named = saleAt(at(2025, 3, 19, 10), "1000010002", 12.5, 2, 0.5, 1);
    named.customerName = "Amira Haddad";
    named.paymentMethod = PaymentMethod::card;
    named.deliveryType = DeliveryType::delivery;
    // Paid 3 of 8, so the status must read Partial; the next bill pays nothing and must read
    // Unpaid.
    BillModel empty = saleAt(at(2025, 3, 18, 9, 5), "1000010001", 8);
    empty.customerName = QString();
    empty.paymentMethod = PaymentMethod::other;
    empty.deliveryType = DeliveryType::pickup;
    empty.paidAmount = 3;
    BillModel none = saleAt(at(2025, 3, 17, 9), "1000010000", 4);
    none.paidAmount = 0;
    for (const BillModel &b : {none, empty, named}) store(b);

    SalesIndex *page = open();
    EXPECT_EQ(page->model()->columnCount(), 8);
    QStringList headings;
    for (int c = 0; c < 8; ++c) headings << page->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, BillDataSource::columnHeadings());
    EXPECT_EQ(headings.first(), "Bill No.");
    EXPECT_EQ(headings.last(), "Actions");

    ASSERT_EQ(listedBillNos(page), QStringList({"1000010002", "1000010001", "1000010000"})); // newest first
    EXPECT_EQ(cell(page, 0, BillDataSource::customer), "Amira Haddad");
    EXPECT_EQ(cell(page, 0, BillDataSource::paymentMethod), "Card");
    EXPECT_EQ(cell(page, 0, BillDataSource::deliveryType), "Delivery");
    EXPECT_EQ(cell(page, 0, BillDataSource::total, BillPageModel::kTotalRole), "25"); // 25 + 1 tax - 1 discount
    EXPECT_EQ(cell(page, 0, BillDataSource::paymentStatus), "Paid");
    EXPECT_EQ(cell(page, 0, BillDataSource::createdAt), "2025-03-19 - 10:00");
    // Both bills without a customer show "Unknown" in italics, while a named customer has no font
    // role at all.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(page, row, BillDataSource::customer), "Unknown");
        EXPECT_TRUE(page->model()->index(row, BillDataSource::customer).data(Qt::FontRole).value<QFont>().italic());
    }
    EXPECT_FALSE(page->model()->index(0, BillDataSource::customer).data(Qt::FontRole).isValid());
    EXPECT_EQ(cell(page, 1, BillDataSource::paymentMethod), "Unknown");
    EXPECT_EQ(cell(page, 1, BillDataSource::paymentStatus), "Partial");
    EXPECT_EQ(cell(page, 2, BillDataSource::paymentStatus), "Unpaid");
    // Even an unknown payment method still carries an icon.
    EXPECT_FALSE(page->model()->index(1, BillDataSource::paymentMethod).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Rows cannot be selected; only the Details button acts on a click.
    EXPECT_FALSE(page->model()->flags(page->model()->index(0, 0)) & Qt::ItemIsSelectable);
    // A click beside the button opens nothing.
    QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, *page->detailsPoint(2) + QPoint(60, 0));
    settle();
    EXPECT_EQ(window->findChild<OverlayDialog *>(), nullptr);

    OverlayDialog *dialog = openDetail(page, 1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(rowValue(dialog, "customerRow"), "Unknown");
    EXPECT_EQ(rowValue(dialog, "methodRow"), "Unknown");
    EXPECT_EQ(rowValue(dialog, "statusRow"), "Partial");
}

TEST_F(SalesIndexTest, TheDetailShowsTheLinesAndOnlyTheFiguresTheBillHas) {
    // Stores the cashier so that cashierId "c1" resolves to its username in the detail.
    wait(DB::staffs().put("c1", kevra::Map{{Value("id"), Value("c1")}, {Value("username"), Value("bruno")},
                                           {Value("pin"), Value("1")}, {Value("role"), Value("cashier")}}));
    BillModel plain = saleAt(at(2025, 3, 19, 10), "1000010001", 12.5, 2);
    plain.cashierId = "c1";
    BillModel full = saleAt(at(2025, 3, 19, 11), "1000010002", 10, 3, 0.5, 2);
    full.deliveryPersonId = "gone"; // a deleted driver: no row
    store(plain);
    store(full);
    SalesIndex *page = open();

    const struct {
        int row;
        QString invoice;
        QStringList amounts;
        QString quantity;
        bool cashier;
    } cases[] = {
        {1, "1000010001", {"subtotalRow", "grandTotalRow"}, "2.0 x 12.5", true},
        {0, "1000010002", {"subtotalRow", "taxRow", "discountRow", "grandTotalRow"}, "3.0 x 10", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invoice.toStdString());
        OverlayDialog *dialog = openDetail(page, c.row);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(rowValue(dialog, "invoiceRow"), c.invoice);
        EXPECT_EQ(amountRows(dialog), c.amounts);
        EXPECT_EQ(rowValue(dialog, "cashierRow"), c.cashier ? "bruno" : "<none>");
        EXPECT_EQ(rowValue(dialog, "deliveryRow"), "<none>");
        auto *quantity = dialog->findChild<QLabel *>(QStringLiteral("lineQuantity"));
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->text(), c.quantity);
        QPushButton *close = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        settle();
        EXPECT_EQ(window->findChild<OverlayDialog *>(), nullptr);
    }
}

// 120 bills ten minutes apart, so the page splits into 50, 50 and 20 rows.
TEST_F(SalesIndexTest, ABusyMonthIsListedFiftyToAPage) {
    kevra::Map bills;
    for (int i = 0; i < 120; ++i) {
        const BillModel b = saleAt(at(2025, 3, 1).addSecs(i * 600), QString::number(1000010000 + i), 5);
        bills.append(Value(b.id), Value(b.toMap()));
    }
    wait(DB::bills().putAll(bills));
    SalesIndex *page = open();
    ASSERT_EQ(page->billCount(), 120);

    std::vector<int> rows;
    QStringList labels;
    QStringList firstOfPage;
    for (int p = 0; p < 3; ++p) {
        rows.push_back(page->model()->rowCount());
        labels << page->pageLabel()->text();
        firstOfPage << cell(page, 0, BillDataSource::billNo);
        EXPECT_EQ(page->previousPage()->isEnabled(), p > 0);
        EXPECT_EQ(page->nextPage()->isEnabled(), p < 2);
        EXPECT_TRUE(page->detailsPoint(rows.back() - 1).has_value());
        EXPECT_FALSE(page->detailsPoint(rows.back()).has_value());
        // The third click lands on the last page, where Next is disabled, so the page stays at
        // index 2. The click on Previous below then gives page 1.
        QTest::mouseClick(page->nextPage(), Qt::LeftButton);
    }
    EXPECT_EQ(rows, std::vector<int>({50, 50, 20}));
    EXPECT_EQ(labels, QStringList({"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    // Newest first, so page 1 starts at the highest number, 1000010119. Each later page starts 50
    // lower: 1000010069, then 1000010019.
    EXPECT_EQ(firstOfPage, QStringList({"1000010119", "1000010069", "1000010019"}));
    // Row 120 is one past the last bill, so the source has nothing there.
    EXPECT_FALSE(page->model()->source().getRow(120).has_value());
    QTest::mouseClick(page->previousPage(), Qt::LeftButton);
    EXPECT_EQ(page->model()->page(), 1);
}

TEST_F(SalesIndexTest, TheCurrentMonthListsTheBillsBoxAndAnEarlierMonthOnlyItsArchivedBills) {
    store(saleAt(at(2025, 3, 2, 9), "1000010003", 5));
    store(saleAt(at(2025, 2, 28, 22), "1000010002", 5)); // still in the bills box since before the 1st
    // Of the archived bills, the one at the month's first minute belongs to the month and the one
    // a minute earlier does not. This sets the boundary checked below.
    test::archive({saleAt(at(2025, 2, 10, 9), "1000000002", 7), saleAt(at(2025, 2, 1, 0), "1000000001", 7),
                   saleAt(at(2025, 1, 31, 23, 59), "1000000000", 7)});

    SalesIndex *page = open();
    EXPECT_EQ(page->monthChip()->text(), "March 2025");
    EXPECT_EQ(listedBillNos(page), QStringList({"1000010003", "1000010002"}));

    chooseMonth(page, 2025, 2);
    EXPECT_EQ(page->monthChip()->text(), "February 2025");
    EXPECT_EQ(page->selectedMonth(), at(2025, 2, 1, 0));
    // The earlier month lists only its archived bills, not the bill that is still in the bills
    // box.
    EXPECT_EQ(listedBillNos(page), QStringList({"1000000002", "1000000001"}));

    chooseMonth(page, 2024, 11);
    EXPECT_EQ(page->billCount(), 0);
    EXPECT_EQ(page->model()->rowCount(), 0);
    // An empty month says so with a hint, and is not a failure.
    EXPECT_FALSE(page->table()->isVisible());
    EXPECT_FALSE(page->failure()->isVisible());
    ASSERT_TRUE(page->emptyState()->isVisible());
    EXPECT_FALSE(page->emptyState()->isFailure());
    EXPECT_EQ(page->emptyState()->message(), "No sales in November 2024");
    EXPECT_FALSE(page->emptyState()->hint().isEmpty());
}

TEST_F(SalesIndexTest, AnArchivedMonthReadBesideTheArchiveShowsTheRowsAndDetailTheArchiveGives) {
    for (int i = 0; i < 60; ++i) {
        // Sixty bills with varied prices, quantities, customers, methods and delivery types. Every
        // fifth is only part paid, so the comparison below covers many cell variants.
        BillModel b = saleAt(at(2025, 2, 1 + i % 27, 8 + i % 11, i), QString::number(1000000000 + i), 2.5 + i, 1 + i % 3, 0.5, i % 4);
        b.customerName = i % 3 ? std::optional<QString>("Customer " + QString::number(i)) : std::nullopt;
        b.paymentMethod = kPaymentMethods[size_t(i % 4)];
        b.deliveryType = kDeliveryTypes[size_t(i % 3)];
        if (i % 5 == 0) b.paidAmount = 1;
        store(b);
    }
    store(saleAt(at(2025, 3, 2, 9), "1000010003", 5));
    // Sets the archive marker key before running the archiver over the stored sales.
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    wait(SalesArchiver::archiveOldSales());
    settle();
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());

    SalesIndex *page = open();
    // Every cell of every page, and the first bill's detail.
    auto listing = [&] {
        QStringList cells;
        for (int p = 0; p < page->model()->pageCount(); ++p) {
            page->model()->setPage(p);
            for (int r = 0; r < page->model()->rowCount(); ++r)
                for (int c = 0; c < BillDataSource::actions; ++c)
                    cells << cell(page, r, c) + "|" + cell(page, r, c, BillPageModel::kTotalRole);
        }
        page->model()->setPage(0);
        OverlayDialog *dialog = openDetail(page, 0);
        cells << (dialog ? rowValue(dialog, "invoiceRow") + "|" + rowValue(dialog, "grandTotalRow") : "<no detail>");
        if (dialog) dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        settle();
        return cells;
    };
    chooseMonth(page, 2025, 2);
    // No archive user is open, so this first read of the month did not go through the archive box.
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
    EXPECT_EQ(page->billCount(), 60);
    const QStringList besideTheArchive = listing();

    QFile::remove(QDir(ArchivedFigures::current().folder()).filePath("stamp")); // the archive box answers
    chooseMonth(page, 2025, 1);
    // Switching away and back forces the month to be read again, now through the archive box.
    chooseMonth(page, 2025, 2);
    EXPECT_EQ(listing(), besideTheArchive);
    // Seven columns precede Actions, so 60 rows give 420 entries, plus one for the detail.
    EXPECT_EQ(besideTheArchive.size(), 60 * 7 + 1);
}

// Reprint tests against a shared private print server that is made the client's server.
class SalesReprintTest : public SalesIndexTest {
protected:
    void SetUp() override {
        SalesIndexTest::SetUp();
        ASSERT_TRUE(cupsd.running());
        cupsd.useAsServer();
        // Jobs already queued by earlier tests are counted, so only jobs after this point are
        // checked.
        before = cupsd.jobsSoFar();
    }
    void reprint(SalesIndex *page, int row) {
        OverlayDialog *dialog = openDetail(page, row);
        ASSERT_NE(dialog, nullptr);
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("reprintButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(window->findChild<OverlayDialog *>(), nullptr); // closed at once
    }
    test::PrivateCupsd &cupsd = test::PrivateCupsd::shared();
    int before = 0;
};

TEST_F(SalesReprintTest, WithoutAPrinterTheReprintSaysSo) {
    store(saleAt(at(2025, 3, 19, 10), "1000010001", 12.5, 2));
    SalesIndex *page = open();
    test::MessageRecorder messages(window.get());
    reprint(page, 0);
    // Waits for up to 100 × 20 ms for both messages to appear.
    for (int i = 0; i < 100 && messages.shown.size() < 2; ++i) QTest::qWait(20);
    EXPECT_EQ(messages.texts(), QStringList({"Printing Receipt...", "No printer found"}));
    ASSERT_EQ(messages.shown.size(), 2u);
    // The second message must carry the failure colour.
    EXPECT_TRUE(messages.shown[1].style.contains(theme::css(theme::failure()), Qt::CaseInsensitive));
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}

TEST_F(SalesReprintTest, TheDuplicateReceiptReachesTheQueueWithTheNetTotal) {
    wait(cupsd.makeDefaultPrinter());
    BillModel bill = saleAt(at(2025, 3, 19, 10), "1000010001", 10, 3, 0.5, 2); // 30 + 1.5 - 2
    bill.customerName = "Amira Haddad";
    store(bill);
    SalesIndex *page = open();
    reprint(page, 0);
    // Replaces the page right after the click, so the print job has to finish after its tab is
    // gone.
    navigator->replaceAll(new QWidget); // leaving the tab mid-print is safe
    settle();
    // Waits for the first job after the fixture's count.
    const auto job = cupsd.waitForJob(before + 1);
    ASSERT_TRUE(job.has_value()) << cupsd.log().toStdString();
    EXPECT_TRUE(job->bytes.contains("[DUPLICATE]"));

    // The same receipt built from the figures directly: net = subtotal + tax - discount.
    auto expected = [&](double net) {
        const Bytes b = wait(ReceiptController().generateReceiptBytes(
            std::nullopt, bill.customerName, std::nullopt, bill.items, OrderType::dineIn, 30, net, 1.5, bill.billNo,
            {.discount = 2, .duplicate = true, .openDrawer = false, .paymentMethod = QString("cash")}));
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    };
    // The net is 30 + 1.5 - 2 = 29.5. A receipt built with 31.5, which leaves the discount out,
    // must differ, which shows the figures change the bytes.
    EXPECT_EQ(job->bytes, expected(29.5));
    EXPECT_NE(job->bytes, expected(31.5)); // the figures reach the bytes
}

TEST_F(SalesIndexTest, ABillThatCannotBeReadOnALaterPageShowsTheReasonWhenThatPageIsTurnedTo) {
    kevra::Map bills;
    for (int i = 0; i < 60; ++i) {
        const BillModel b = saleAt(at(2025, 3, 1).addSecs(i * 600), QString::number(1000010000 + i), 5);
        kevra::Map stored = b.toMap();
        // Newest first with fifty to a page, so the oldest bill sits on the second page.
        if (i == 0) { // the oldest, so on the second page: its lines are no list
            kevra::Map broken;
            for (const auto &[k, v] : stored) broken.append(k, k == Value("items") ? Value("none") : v);
            stored = broken;
        }
        bills.append(Value(b.id), Value(stored));
    }
    wait(DB::bills().putAll(bills));
    SalesIndex *page = open();
    // The first page shows its fifty rows, and the unreadable bill only surfaces when its page is
    // turned to.
    EXPECT_TRUE(page->table()->isVisible());
    EXPECT_EQ(page->model()->rowCount(), 50);
    QTest::mouseClick(page->nextPage(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->failure()->isVisible());
    EXPECT_TRUE(page->failure()->message().startsWith("Could not read the bills: ")) << page->failure()->message().toStdString();
}

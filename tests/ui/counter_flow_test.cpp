// The main road end to end: a cashier signs in with the PIN, scans two codes, pays in cash with
// "Print"; the bill is stored and the receipt reaches the printer queue.
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/default/billing_summary.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/numeric_keypad.h"
#include "components/widgets/barcode_listener.h"
#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/product_db.h"
#include "screens/billing/billing.h"
#include "screens/main/index_page.h"
#include "screens/main/splash.h"
#include "support/private_cupsd.h"
#include "ui_test_support.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Fake time in milliseconds that the barcode listener reads through the default clock set below.
// Only scan() moves it, so the gaps between keys do not depend on how fast the machine runs.
qint64 flowClockMs = 0;

class CounterFlowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Installed after the base setup and before the test pushes any screen.
        BarcodeListener::setDefaultClock([] { return flowClockMs; });
    }
    void TearDown() override {
        // An empty function resets the default, so other tests in the binary stop reading this
        // file's counter.
        BarcodeListener::setDefaultClock({});
        UiTest::TearDown();
    }
    static void scan(const QString &code) {
        // Keys go where a wedge scanner's would: to the focused widget, or to the active window
        // when nothing has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        for (QChar c : code) {
            QTest::keyClick(target, c.toLatin1());
            // 20 ms per character, so the 13 digits of a code take 260 ms of fake time before
            // Return.
            flowClockMs += 20;
        }
        QTest::keyClick(target, Qt::Key_Return);
        // A 1000 ms pause after Return keeps the second scan from running on from the first.
        flowClockMs += 1000;
        settle();
    }
};

} // namespace

TEST_F(CounterFlowTest, CashierScansTwoCodesAndPrintsTheReceipt) {
    PrivateCupsd &cupsd = PrivateCupsd::shared();
    // Stops the test and prints the daemon's start error if it is not running.
    ASSERT_TRUE(cupsd.running()) << cupsd.startError().toStdString();
    cupsd.useAsServer();
    // The receipt is later read back from this daemon with waitForJob.
    wait(cupsd.makeDefaultPrinter());
    wait(DB::main().put("branchName", Value("Corner Market")));
    wait(DB::main().put("licenseId", Value(int64_t(7))));
    // Staff id c1 is what the stored bill's cashierId must equal at the end.
    wait(DB::staffs().put(kevra::Key("c1"), staffMap("c1", "Cashier", "cashier")));
    // The barcodes match the two scan() calls below, and the prices are 2.5 and 4.0.
    for (const auto &[id, name, code, price] :
         {std::tuple{"p1", "Mineral Water 1.5l", "2000000000015", 2.5}, std::tuple{"p2", "White Bread", "2000000000060", 4.0}}) {
        Product p;
        p.id = id;
        p.name = name;
        p.barcode = code;
        p.price = price;
        wait(ProductDB::saveProduct(p));
    }

    auto *login = new Splash;
    navigator->push(login);
    settle();
    // Only the card whose username is "Cashier" is clicked. If none matches, no PIN dialog opens
    // and the next assertion fails.
    for (StaffCard *card : login->findChildren<StaffCard *>())
        if (card->user().username == "Cashier") QTest::mouseClick(card, Qt::LeftButton);
    settle();
    auto *pin = window->findChild<PinDialog *>();
    ASSERT_NE(pin, nullptr);
    // These are keypad indices 0 to 3, not digit values.
    for (int key : {0, 1, 2, 3}) QTest::mouseClick(pin->keypad()->key(key), Qt::LeftButton); // 1 2 3 4
    QTest::mouseClick(pin->loginButton(), Qt::LeftButton);
    settle();
    // A successful login leaves IndexPage on the navigator with Billing as its current page.
    // Otherwise either cast yields null.
    auto *index = qobject_cast<IndexPage *>(navigator->current());
    ASSERT_NE(index, nullptr);
    auto *billing = qobject_cast<Billing *>(index->currentPage());
    ASSERT_NE(billing, nullptr);

    scan("2000000000015");
    scan("2000000000060");
    ASSERT_EQ(billing->items().size(), 2u);

    auto *layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    click(layout->summary()->checkoutButton());
    settle();
    // back() takes the most recently created checkout if several exist.
    const auto dialogs = window->findChildren<CheckoutWidget *>();
    ASSERT_FALSE(dialogs.isEmpty());
    // The job count is taken before the press, so waitForJob(before + 1) waits for this payment's
    // job only.
    const int before = cupsd.jobsSoFar();
    click(dialogs.back()->button("Print"));
    settle();

    EXPECT_TRUE(billing->items().empty());
    // Exactly one bill must be stored, holding both scanned lines, paid in cash and rung up by c1.
    const std::vector<BillModel> bills = BillDB::getAllBillsAsMap().valueOrThrow().values();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].items.size(), 2u);
    EXPECT_EQ(bills[0].paymentMethod, PaymentMethod::cash);
    EXPECT_EQ(bills[0].cashierId, std::optional<QString>("c1"));
    const auto job = cupsd.waitForJob(before + 1);
    ASSERT_TRUE(job.has_value()) << cupsd.log().toStdString();
    EXPECT_EQ(job->title, "ESC/POS Print Job");
    const QByteArray &bytes = job->bytes;
    // The invoice number is taken from the stored bill, so the receipt and the database must
    // agree.
    EXPECT_TRUE(bytes.contains(("INV#: " + bills[0].billNo).toLatin1()));
    EXPECT_TRUE(bytes.contains("White Bread"));
    // The job must end with exactly these eight bytes.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x0a\x0a\x0a\x0a\x0a\x1d\x56\x30", 8)));
}

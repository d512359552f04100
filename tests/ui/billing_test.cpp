/*
 * Drives the Billing screen's cart through its public handlers and checks the resulting items, the
 * refusal messages it queues and the snack text shown. Before each test, BillingTest stores a 5%
 * exclusive branch tax and points every new BarcodeListener at scanClockMs, so typeCode sets the
 * gaps between keys rather than the machine's clock. TearDown puts the default clock back.
 * stored() saves each product synchronously, so it is in the database before the screen opens. The
 * last test runs a bare BarcodeListener with its own clock to pin down which key timings count as
 * a scan.
 */
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "checkout_test_support.h"
#include "components/widgets/barcode_listener.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "screens/billing/billing.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Saves a piece-priced product named "Product <id>" and waits for the write; an empty tax leaves
// the branch rate to apply, as the hand-price cases show.
Product stored(const QString &id, double price, const QString &barcode, std::optional<double> tax = std::nullopt) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("Product ") + id;
    p.barcode = barcode;
    p.price = price;
    p.weightUnit = QStringLiteral("pc");
    p.tax = tax;
    kevra::await(ProductDB::saveProduct(p));
    return p;
}

// The listeners' clock in these tests: a loaded machine must not stretch the gaps between keys.
qint64 scanClockMs = 0;

// Types a code as a wedge scanner does: one key event per character, gapMs apart, then Enter.
void typeCode(QWidget *target, const QString &code, int gapMs = 20) {
    for (QChar c : code) {
        QTest::keyClick(target, c.toLatin1());
        // The clock moves after each key, so at the default 20 ms every gap stays well under the
        // 100 ms pause that restarts a code.
        scanClockMs += gapMs;
        // Lets queued events run before the next key arrives.
        QCoreApplication::processEvents();
    }
    QTest::keyClick(target, Qt::Key_Return);
}

class BillingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Every listener created after this point without a clock of its own reads scanClockMs.
        BarcodeListener::setDefaultClock([] { return scanClockMs; });
        // A 5% exclusive branch rate: a 10.00 product carries 0.50 tax per unit, as the first cart
        // test checks.
        wait(DB::main().put("branchTaxRate", Value(5.0)));
        wait(DB::main().put("branchTaxMethod", Value("exclusive")));
    }
    void TearDown() override {
        // Undoes the clock set in SetUp before the base teardown runs.
        BarcodeListener::setDefaultClock({});
        UiTest::TearDown();
    }
    // Pushes a new Billing onto the navigator, optionally with a handed-over table order and a
    // callback that the screen calls once loading has finished.
    Billing *open(std::optional<TableOrder> order = std::nullopt, std::function<void()> loaded = {}) {
        auto *b = new Billing(std::move(order), std::move(loaded));
        navigator->push(b);
        return b;
    }
};

} // namespace

TEST_F(BillingTest, CartOperationsMakeNewCarts) {
    const Product a = stored("a", 10.0, "111");
    const Product b = stored("b", 4.0, "222");
    Billing *billing = open();
    QSignalSpy changes(billing, &Billing::cartChanged);

    // Selecting a product that is already in the cart raises its line instead of adding one: a, b,
    // a gives two lines, with a at quantity 2.
    billing->onProductSelected(a);
    billing->onProductSelected(b);
    billing->onProductSelected(a);
    ASSERT_EQ(billing->items().size(), 2u);
    EXPECT_EQ(billing->items()[0].quantity, 2.0);
    // 10.00 at the 5% exclusive rate gives 0.50 per unit.
    EXPECT_EQ(billing->items()[0].unitTax, 0.5);
    // One cartChanged for each of the three selections.
    EXPECT_EQ(changes.count(), 3);
    billing->onProductSelected(a, false); // without increment the line goes back to one
    EXPECT_EQ(billing->items()[0].quantity, 1.0);

    const std::vector<BillItemModel> before = billing->items();
    // An id that matches no line leaves the cart equal to its copy.
    billing->onRemoveItem("no such line");
    EXPECT_EQ(billing->items(), before);

    // Quantities are set by product id, and fractional quantities are kept as given.
    billing->onUpdateQuantity("b", 3.5);
    EXPECT_EQ(billing->items()[1].quantity, 3.5);
    // Quantity 0 removes the line rather than keeping an empty one.
    billing->onUpdateQuantity("b", 0);
    ASSERT_EQ(billing->items().size(), 1u);

    // copyWith keeps the line id, so replacing by that id swaps the whole line in place.
    BillItemModel replaced = billing->items()[0].copyWith({.quantity = 9.0});
    billing->onReplaceItem(replaced.id, replaced);
    EXPECT_EQ(billing->items()[0], replaced);
    billing->onRemoveItem(replaced.id);
    EXPECT_TRUE(billing->items().empty());

    // Runs pending work so the usage writes have landed before the count is read.
    settle();
    // Each selection counted one use of the product, without anybody waiting for it.
    EXPECT_EQ(ProductDB::getProduct("a")->usageCount, 3);
}

TEST_F(BillingTest, AChangePushingTheCartPastTheRangeIsRefusedAndKeepsTheCart) {
    const Product big = stored("big", 500000000.0, "111");  // 525,000,000 with the 5% tax
    const Product other = stored("other", 470000000.0, "222");
    const Product imported = stored("imported", 1e308, "333"); // stored before prices were checked
    const Product salt = stored("salt", 0.5, "444");
    Billing *billing = open();
    billing->onProductSelected(big);
    billing->onProductSelected(salt);
    const std::vector<BillItemModel> cart = billing->items();
    // Refusals arrive as queued messages on the window's snack messenger.
    QSignalSpy messages(SnackMessenger::of(window.get()), &SnackMessenger::queued);
    const struct {
        const char *what;
        std::function<void()> change;
        const char *refusal;
    } cases[] = {
        {"a second of the big line", [&] { billing->onProductSelected(big); },
         "The line total of Product big would be too large (the limit is 999,999,999.99)"},
        {"two lines past the range together", [&] { billing->onProductSelected(other); },
         "The cart total would be too large (the limit is 999,999,999.99)"},
        {"an imported 1e308", [&] { billing->onProductSelected(imported); },
         "The price of Product imported is out of range"},
        {"a quantity past the range", [&] { billing->onUpdateQuantity("salt", 1000000001); },
         "Quantity must be at most 1,000,000,000"},
        {"a hand price past the range", [&] { billing->onUpdatePrice(cart[0].id, 1e12); },
         "The line total of Product big would be too large (the limit is 999,999,999.99)"},
    };
    // Each case makes one change, then expects the cart unchanged and exactly one refusal with the
    // expected text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's messages so that the count of one belongs to this change.
        messages.clear();
        c.change();
        EXPECT_EQ(billing->items(), cart);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0][0].toString(), c.refusal);
    }
    // Taking lines out is always allowed; the limit itself is in range.
    billing->onUpdateQuantity("big", 0);
    // A quantity exactly at the 1,000,000,000 limit is accepted.
    billing->onUpdateQuantity("salt", 1000000000);
    // Only salt remains, because quantity 0 took big out.
    ASSERT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(billing->items()[0].quantity, 1e9);
}

TEST_F(BillingTest, UnknownProductKeepsTheCart) {
    const Product a = stored("a", 10.0, "111");
    Billing *billing = open();
    billing->onProductSelected(a);
    const std::vector<BillItemModel> before = billing->items();
    // An id with no line in the cart reports "Product not found" and leaves the cart alone.
    billing->onUpdateQuantity("gone", 2.0);
    EXPECT_EQ(billing->items(), before);
    EXPECT_EQ(currentSnack(window.get()), "Product not found");
}

TEST_F(BillingTest, ClearForgetsOrderAndTable) {
    RestaurantTable table;
    table.id = "t1";
    table.name = "T1";
    wait(TableDB::saveTable(table));
    const Product a = stored("a", 10.0, "111");
    TableOrder order;
    order.id = "1700";
    order.tableId = "t1";
    order.items = {BillItemModel::fromProduct({"", "Soup", "a", "pc", 3.0, 1.0, 0.15})};
    Billing *billing = open(order);
    // The order's table is looked up after the screen opens, so the test waits until the cart
    // holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->cart().selectedTable.has_value(); }, 2000));
    billing->onProductSelected(a);
    // nullopt unsets the table.
    billing->onSelectTable(std::nullopt);
    EXPECT_FALSE(billing->cart().selectedTable);
    billing->onSelectTable(table);
    // onClear drops the items, the handed-over order id and the table together.
    billing->onClear();
    EXPECT_TRUE(billing->items().empty());
    EXPECT_FALSE(billing->cart().orderId);
    EXPECT_FALSE(billing->cart().selectedTable);
}

TEST_F(BillingTest, HandEditedPriceIsSplitWithTheLineRate) {
    stored("store", 10.0, "1");
    stored("free", 10.0, "2", 0.0);
    stored("own", 10.0, "3", 10.0);
    struct Case {
        const char *name;
        const char *productId;
        bool taxEnabled;
        const char *method;
        double net;
        double tax;
    };
    // Each case prices a quantity-2 line at 21.00 by hand. "inclusive" splits it into 20.00 net
    // plus 1.00 at 5%. Any other method, even "Inclusive", takes 21.00 as net and adds 1.05. The
    // product's own 10% adds 2.10, an explicit 0% stays tax-free, and with tax switched off there
    // is no tax at all.
    const Case cases[] = {
        {"switch off: no tax, even with a rate of its own", "own", false, "inclusive", 21.0, 0.0},
        {"store rate inclusive", "store", true, "inclusive", 20.0, 1.0},
        {"store rate, any other method is exclusive", "store", true, "Inclusive", 21.0, 1.05},
        {"a tax-free product stays tax-free", "free", true, "exclusive", 21.0, 0.0},
        {"the product's own rate", "own", true, "exclusive", 21.0, 2.1},
    };
    Billing *billing = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the previous case's cart so that the store line is always first.
        billing->onClear();
        wait(DB::main().put("branchEnableTax", Value(c.taxEnabled)));
        wait(DB::main().put("branchTaxMethod", Value(c.method)));
        // A store line goes first so the test can check that editing another line leaves it
        // untouched.
        billing->onProductSelected(*ProductDB::getProduct("store"));
        billing->onProductSelected(*ProductDB::getProduct(c.productId));
        // Quantity 2 shows that the hand price is per unit and that the edit keeps the quantity.
        billing->onUpdateQuantity(c.productId, 2.0);
        const BillItemModel other = billing->items()[0];
        const BillItemModel &line = billing->items().back();
        billing->onUpdatePrice(line.id, 21.0);
        const BillItemModel &edited = billing->items().back();
        EXPECT_EQ(edited.price, c.net);
        EXPECT_EQ(edited.unitTax, c.tax);
        EXPECT_EQ(edited.quantity, 2.0);
        // For "store", both selections land on one line, which is the edited one, so there is no
        // other line to compare.
        if (std::string(c.productId) != "store") {
            EXPECT_EQ(billing->items()[0], other);
        }
    }
}

TEST_F(BillingTest, HandedOverOrderReplacesTheCart) {
    RestaurantTable table;
    table.id = "t1";
    table.name = "T1";
    wait(TableDB::saveTable(table));
    struct Case {
        const char *name;
        QString tableId;
        bool tableFound;
    };
    // A table that exists, an id with no saved table, and an empty id.
    const Case cases[] = {{"with its table", "t1", true}, {"table gone", "t9", false}, {"no table", "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableOrder order;
        order.id = "1700";
        order.tableId = c.tableId;
        order.items = {BillItemModel::fromProduct({"", "Soup", "p1", "pc", 3.0, 2.0, 0.15})};
        std::vector<QString> calls;
        Billing *billing = nullptr;
        // The callback records whether the table had been found when loading finished; it reads
        // billing, which is assigned when open returns, before the callback can run.
        billing = open(order, [&] { calls.push_back(billing->cart().selectedTable ? "loaded with table" : "loaded"); });
        // The handed-over items and order id are in the cart at once, before loading finishes.
        EXPECT_EQ(billing->items(), order.items);
        EXPECT_EQ(billing->cart().orderId, "1700");
        EXPECT_TRUE(calls.empty()); // after the first frame
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, 2000));
        EXPECT_EQ(calls, std::vector<QString>{c.tableFound ? "loaded with table" : "loaded"});

        // Another order replaces the cart; none and the same order change nothing.
        billing->onProductSelected(stored("x", 1.0, "x"));
        // A different order id makes this a new order, so its items replace the whole cart,
        // product x included.
        TableOrder next = order;
        next.id = "1800";
        next.items = {BillItemModel::fromProduct({"", "Tea", "p2", "pc", 1.0, 1.0, 0.05})};
        billing->setTableOrder(next);
        EXPECT_EQ(billing->items(), next.items);
        billing->onProductSelected(stored("y", 1.0, "y"));
        // Neither nullopt nor the same order 1800 again touches the cart, so Tea and y both stay.
        billing->setTableOrder(std::nullopt);
        billing->setTableOrder(next);
        EXPECT_EQ(billing->items().size(), 2u);
        // Closes this screen and settles so the next case starts on a fresh one.
        navigator->pop();
        settle();
    }
}

TEST_F(BillingTest, ScannedCodeAddsTheProduct) {
    stored("a", 10.0, "4006381");
    stored("blank", 1.0, ""); // Enter alone must not add the product without a barcode
    Billing *billing = open();
    auto *field = new QLineEdit(billing); // the scanner is heard while a text field has the focus
    field->show();
    field->setFocus();

    // Seven digits 20 ms apart, then Enter, are read as a scan of 4006381.
    typeCode(field, "4006381");
    ASSERT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(billing->items()[0].productId, "a");
    // Scanning the same code again adds to the line, just as selecting does.
    typeCode(field, "4006381");
    ASSERT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(billing->items()[0].quantity, 2.0);

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(billing->items().size(), 1u);

    // A code that no product carries is reported as not found, even when it begins a stored
    // barcode.
    typeCode(field, "40063");
    EXPECT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(currentSnack(window.get()), "Product not found");
}

TEST_F(BillingTest, ScanBehindAnOpenDialogLeavesTheDialogAlone) {
    stored("a", 10.0, "777");
    Billing *billing = open();
    auto *dialog = new QDialog(window.get());
    auto *layout = new QVBoxLayout(dialog);
    auto *ok = new QPushButton("OK", dialog);
    // OK is the default button, so any Enter that reaches the dialog accepts it.
    ok->setDefault(true);
    layout->addWidget(ok);
    int accepted = 0;
    QObject::connect(dialog, &QDialog::accepted, [&] { ++accepted; });
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ok->setFocus();

    // The keys go to the dialog's OK button, yet the product is added and the dialog stays open
    // unaccepted, so the scan's Enter is taken by the listener.
    typeCode(ok, "777");
    EXPECT_EQ(billing->items().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(accepted, 0);

    // An Enter the person presses on its own still reaches the dialog.
    scanClockMs += 120;
    // This Enter comes 120 ms after the last scanned key, too late to end a scan, so it reaches
    // the button.
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
}

TEST(BarcodeListenerTest, GathersOnlyQuickKeys) {
    qint64 now = 0;
    QWidget target;
    // The listener has no parent and reads the local now as its clock.
    BarcodeListener listener(nullptr, [&] { return now; });
    QStringList codes;
    QObject::connect(&listener, &BarcodeListener::scanned, [&](const QString &c) { codes << c; });
    struct Step {
        qint64 at;
        QString keys; // "\n" is Enter
    };
    // Each step sets the clock and then types all of its keys at that instant; the lambda returns
    // the codes heard during the run.
    auto run = [&](std::initializer_list<Step> steps) {
        codes.clear();
        for (const Step &s : steps) {
            now = s.at;
            for (QChar c : s.keys) {
                if (c == '\n')
                    QTest::keyClick(&target, Qt::Key_Return);
                else
                    QTest::keyClick(&target, c.toLatin1());
            }
        }
        return codes;
    };
    // Gaps of exactly 100 ms still count as quick, so the code is 123.
    EXPECT_EQ(run({{0, "1"}, {100, "2"}, {200, "3"}, {300, "\n"}}), QStringList{"123"});
    // A pause over 100 ms starts the code afresh.
    EXPECT_EQ(run({{1000, "9"}, {1101, "4"}, {1150, "5\n"}}), QStringList{"45"});
    // An Enter long after the last key is no scan, and nothing gathered stays for later.
    EXPECT_EQ(run({{2000, "12"}, {2200, "\n"}, {2210, "\n"}}), QStringList{});
    // Letters of both cases and punctuation are kept as typed.
    EXPECT_EQ(run({{3000, "aB-"}, {3010, "\n"}}), QStringList{"aB-"});
    // Shift and other keys without a character neither add nor break a code.
    codes.clear();
    now = 4000;
    QTest::keyClick(&target, 'x');
    QTest::keyClick(&target, Qt::Key_Shift);
    QTest::keyClick(&target, 'y');
    // The keypad Enter ends a code just as Return does.
    QTest::keyClick(&target, Qt::Key_Enter);
    EXPECT_EQ(codes, QStringList{"xy"});
}

/*
 * Drives the checkout dialog end to end. It opens over a cart and fixes its figures, takes a
 * received amount and a payment status, then on Pay, Print or Hold writes a bill or an order, runs
 * the clearing callback and closes. The fixture's callback counts clears, so a finished sale shows
 * as clears rising and the dialog gone. A refused or failed sale instead keeps the dialog, the
 * typed text and the cart. pressAndSettle waits until the dialog is no longer busy, or is
 * destroyed, before checks read the store. A derived fixture fails writes from a chosen write on,
 * to see what is stored and which messages appear.
 */
#include <cmath>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "failing_writes.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/bill_db.h"
#include "db/operation_log.h"
#include "components/common/messages.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "receipts/receipt_controller.h"
#include "components/widgets/barcode_listener.h"
#include "support/private_cupsd.h"
#include "utils/clock.h"

using namespace tillora;
using namespace tillora::test;

namespace {

class CheckoutTest : public UiTest {
protected:
    // Puts items into the sale and opens checkout. The callback only counts, so tests read clears
    // as whether the cart was emptied.
    CheckoutWidget *open(const std::vector<BillItemModel> &items, CounterSale sale = {}) {
        sale.items = items;
        CheckoutWidget *w = checkout([this] { ++clears; }, sale);
        settle();
        return w;
    }
    static QString label(const CheckoutWidget *w, const char *name) {
        auto *l = w->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Visibility relative to the dialog's own window; a null pointer counts as closed.
    static bool dialogOpen(const CheckoutWidget *w) { return w && w->isVisibleTo(w->window()); }
    // Reads every stored bill afresh at each call, so counts reflect the latest writes.
    std::vector<BillModel> bills() const { return BillDB::getAllBillsAsMap().valueOrThrow().values(); }
    // Presses a button of the dialog and waits until the sale has ended one way or the other.
    void pressAndSettle(CheckoutWidget *w, const QString &name) {
        // The guard turns null if the dialog is deleted when the sale ends, so the wait never
        // touches a freed widget.
        QPointer<CheckoutWidget> guard(w);
        click(w->button(name));
        // Waits at most three seconds for the sale to end or be refused; a timeout fails the test
        // here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isBusy(); }, 3000));
        settle();
    }

    // Current time in milliseconds, under the fixed clock where one is set; new order ids and
    // start times are compared to it.
    static qint64 clockMs() { return Clock::now().toMSecsSinceEpoch(); }

    int clears = 0;
};

// Figures are taken when the dialog opens. Two teas at 10 with 0.5 tax each give subtotal 20, tax
// 1 and total 21, and a discount of 100 is cut to 21, leaving 0.00. The received field is
// prefilled with the total, without decimals when it is whole (21) and with two when it is not
// (25.50).
TEST_F(CheckoutTest, FiguresAreFixedAtOpenWithTheDiscountCapped) {
    struct Case {
        const char *what;
        std::vector<BillItemModel> items;
        double discount;
        QString subtotal, vat, discountRow, total, prefill;
    };
    const std::vector<Case> cases = {
        {"no discount", {cartLine("tea", 10.0, 0.5, 2)}, 0, "20.00", "1.00", "<none>", "21.00", "21"},
        {"discount below the bill", {cartLine("tea", 10.0, 0.5, 2)}, 5, "20.00", "1.00", "-5.00", "16.00", "16"},
        {"discount above the bill is cut to it", {cartLine("tea", 10.0, 0.5, 2)}, 100, "20.00", "1.00", "-21.00",
         "0.00", "0"},
        {"a total with cents prefills two decimals", {cartLine("tea", 24.29, 1.21)}, 0, "24.29", "1.21", "<none>",
         "25.50", "25.50"},
        // 0.1 x 3 is 0.30000000000000004 in doubles; the exact product is 0.3.
        {"tax from the exact product", {cartLine("pen", 1.0, 0.1, 3)}, 0, "3.00", "0.30", "<none>", "3.30", "3.30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CheckoutWidget *w = open(c.items, {.discountAmount = c.discount});
        EXPECT_EQ(label(w, "subtotalAmount"), c.subtotal);
        EXPECT_EQ(label(w, "vatAmount"), c.vat);
        EXPECT_EQ(label(w, "discountAmount"), c.discountRow);
        EXPECT_EQ(label(w, "totalAmount"), c.total);
        EXPECT_EQ(w->receivedField()->text(), c.prefill);
        EXPECT_FALSE(w->findChild<QWidget *>("changeRow")->isVisibleTo(w)) << "the prefill shows no change";
        click(w->button("Cancel"));
        settle();
    }
    CheckoutWidget *w = open({cartLine("pen", 1.0, 0.1, 3)});
    // Checks the figures object itself, not just a label that would round to 0.30 either way.
    EXPECT_EQ(w->figures().tax, 0.3);
}

// Keys replace the received text only while it is the untouched prefill: 7 replaces 25, while a
// point appends to it, giving 25., and a second point is ignored. After a backspace leaves 2, keys
// append, so 5 gives 25. That text equals the prefill again, so the next key, 7, replaces it.
TEST_F(CheckoutTest, KeypadReplacesOnlyTheUntouchedPrefill) {
    struct Case {
        std::vector<int> keys; // NumericKeypad numbering: 0-8 digits 1-9, 9 ".", 10 "0", 11 backspace
        QString text;
    };
    const int dot = 9, zero = 10, back = NumericKeypad::kBackspace;
    const std::vector<Case> cases = {
        {{6}, "7"},
        {{zero}, "0"},
        {{6, 6}, "77"},
        {{dot}, "25."},
        {{dot, 6}, "25.7"},
        {{dot, dot}, "25."},
        {{back}, "2"},
        {{back, back, back}, ""},
        {{back, 4}, "25"}, // "2" is no prefill any more, so 5 is appended
        {{back, 4, 6}, "7"}, // the text reads as the prefill again, and is replaced like it
    };
    CheckoutWidget *w = open({cartLine("tea", 25.0, 0.0)});
    ASSERT_EQ(w->receivedField()->text(), "25");
    // The keypad starts hidden, and the toggle button both shows and hides it.
    EXPECT_FALSE(w->keypad()->isVisibleTo(w));
    click(w->findChild<QPushButton *>("keypadToggle"));
    ASSERT_TRUE(w->keypad()->isVisibleTo(w));
    for (const Case &c : cases) {
        w->receivedField()->setText("25"); // the untouched prefill again
        for (int k : c.keys) click(w->keypad()->key(k));
        EXPECT_EQ(w->receivedField()->text(), c.text) << "keys " << ::testing::PrintToString(c.keys);
    }
    click(w->findChild<QPushButton *>("keypadToggle"));
    EXPECT_FALSE(w->keypad()->isVisibleTo(w));
}

TEST_F(CheckoutTest, ChangeShowsOnlyAboveTheTotal) {
    CheckoutWidget *w = open({cartLine("tea", 25.0, 0.0)});
    auto *row = w->findChild<QWidget *>("changeRow");
    struct Case {
        QString typed;
        bool shown;
        QString change;
    };
    for (const Case &c : std::vector<Case>{{"25", false, ""}, {"25.01", true, "0.01"}, {"24", false, ""},
                                           {"abc", false, ""}, {"100", true, "75.00"}}) {
        w->receivedField()->setText(c.typed);
        EXPECT_EQ(row->isVisibleTo(w), c.shown) << c.typed.toStdString();
        if (c.shown) {
            EXPECT_EQ(label(w, "changeAmount"), c.change);
        }
    }
    click(w->findChild<QPushButton *>("quick50"));
    EXPECT_EQ(w->receivedField()->text(), "50");
    EXPECT_EQ(label(w, "changeAmount"), "25.00");
}

// The stored paid amount follows the status: Paid stores the total of 21, Unpaid stores 0, and
// Partial stores the typed 7.5. The tender is the received text as a number, or 0 when it is no
// number.
TEST_F(CheckoutTest, PaidAmountFollowsThePaymentStatus) {
    struct Case {
        const char *status;
        QString received;
        QString paidField; // typed only for Partial
        double paid, tender;
    };
    const std::vector<Case> cases = {
        {"Paid", "50", "", 21.0, 50.0},
        {"Unpaid", "30", "", 0.0, 30.0},
        {"Partial", "21", "7.5", 7.5, 21.0},
        {"Paid", "not a number", "", 21.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.paidField.toStdString());
        // Cleared per case so the single bill read back is this case's.
        wait(DB::bills().clear());
        CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5, 2)});
        click(w->button(QString::fromLatin1(c.status)));
        // The paid amount field is shown only for Partial.
        EXPECT_EQ(w->paidAmountField()->isVisibleTo(w), QString::fromLatin1(c.status) == "Partial");
        w->receivedField()->setText(c.received);
        w->paidAmountField()->setText(c.paidField);
        pressAndSettle(w, "Pay");
        ASSERT_EQ(bills().size(), 1u);
        EXPECT_EQ(bills()[0].paidAmount, c.paid);
        EXPECT_EQ(bills()[0].tenderAmount, c.tender);
    }
}

// A cart from before prices were checked (a loaded order, an imported 1e308): only Cancel is offered.
TEST_F(CheckoutTest, ACartPastTheRangeSaysWhyAndOffersNoPay) {
    // Each case breaks one limit: a line of 1e308 times 2, a tax that is NaN, two lines of
    // 600,000,000 whose sum passes 999,999,999.99, or a quantity of 2e9 above 1,000,000,000. The
    // reason is shown, Pay, Print and Hold are hidden, and the total never reads Infinity.
    const struct {
        const char *what;
        std::vector<BillItemModel> items;
        const char *reason;
    } cases[] = {
        {"an imported price of 1e308, twice", {cartLine("big", 1e308, 0, 2)},
         "The line total of big would be too large (the limit is 999,999,999.99)"},
        {"a tax that is no number", {cartLine("tea", 10, std::nan(""))},
         "The line total of tea would be too large (the limit is 999,999,999.99)"},
        {"two lines in range, a cart past it", {cartLine("a", 600000000, 0), cartLine("b", 600000000, 0)},
         "The cart total would be too large (the limit is 999,999,999.99)"},
        {"a quantity past the range", {cartLine("salt", 0.01, 0, 2e9)}, "Quantity must be at most 1,000,000,000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CheckoutWidget *w = open(c.items);
        EXPECT_TRUE(w->errorLabel()->isVisibleTo(w));
        EXPECT_EQ(w->errorLabel()->text(), c.reason);
        for (const char *hidden : {"Pay", "Print", "Hold"}) EXPECT_FALSE(w->button(hidden)->isVisibleTo(w)) << hidden;
        EXPECT_TRUE(w->button("Cancel")->isVisibleTo(w));
        EXPECT_NE(label(w, "totalAmount"), "Infinity");
        click(w->button("Cancel"));
        settle();
    }
    // Cancel stores nothing and never runs the clearing callback.
    EXPECT_TRUE(bills().empty());
    EXPECT_EQ(clears, 0);
}

// Pay refuses a received amount above 999,999,999.99, whether written with an exponent, as 400
// nines or as exactly 1,000,000,000, and one with three decimals such as 25.005. Each time it
// gives the reason, keeps the dialog and the typed text, and stores nothing.
TEST_F(CheckoutTest, AReceivedAmountPastTheRangeOrTheCentsIsNamedAndTheCartIsKept) {
    const char *pastRange = "Received must be at most 999,999,999.99";
    const struct {
        QString received;
        const char *reason;
    } cases[] = {
        {"1e308", pastRange},
        {QString(400, '9'), pastRange},
        {"1000000000", pastRange},
        {"25.005", "Received must have at most 2 decimals"},
    };
    for (const auto &[received, reason] : cases) {
        // Only the first 20 characters go into the trace, which keeps the 400-nine case short.
        SCOPED_TRACE(received.left(20).toStdString());
        CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5, 2)});
        w->receivedField()->setText(received);
        pressAndSettle(w, "Pay");
        EXPECT_TRUE(dialogOpen(w));
        EXPECT_EQ(w->errorLabel()->text(), reason);
        EXPECT_EQ(w->receivedField()->text(), received) << "kept as typed";
        EXPECT_TRUE(bills().empty());
        EXPECT_EQ(clears, 0);
        click(w->button("Cancel"));
        settle();
    }
}

// With a total of 21, a partial amount must be above 0 and below 21, at most 999,999,999.99 and
// have at most two decimals; empty or non-numeric text counts as 0. Each refusal is checked on Pay
// and again on Print, and 20.99 is stored.
TEST_F(CheckoutTest, PartialPaymentOutsideTheBillIsRefusedWithTheReason) {
    struct Case {
        const char *paidField;
        const char *reason; // empty: stored
    };
    // The bill's total is 21.
    const std::vector<Case> cases = {
        {"", "more than 0"},
        {"0", "more than 0"},
        {"-3", "Paid Amount must be at least 0"},
        {"not a number", "more than 0"},
        {"21", "less than the total of 21.00"},
        {"4006381333931", "Paid Amount must be at most 999,999,999.99"}, // a scan landing in the field
        {"1e308", "Paid Amount must be at most 999,999,999.99"},
        {"20.995", "Paid Amount must have at most 2 decimals"},
        {"20.99", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paidField);
        wait(DB::bills().clear());
        clears = 0;
        CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5, 2)});
        click(w->button("Partial"));
        w->paidAmountField()->setText(QString::fromLatin1(c.paidField));
        // Stops as soon as the dialog has closed, so Print is pressed only after Pay was refused.
        for (const char *button : {"Pay", "Print"}) {
            if (!dialogOpen(w)) break;
            pressAndSettle(w, QString::fromLatin1(button));
            // An empty reason marks the case that must be stored, so the refusal checks below are
            // skipped.
            if (*c.reason == 0) break;
            EXPECT_TRUE(dialogOpen(w)) << button;
            EXPECT_TRUE(w->errorLabel()->isVisibleTo(w)) << button;
            // The reason is matched as part of a longer message.
            EXPECT_TRUE(w->errorLabel()->text().contains(QString::fromLatin1(c.reason)))
                << w->errorLabel()->text().toStdString();
            EXPECT_TRUE(bills().empty()) << button;
            EXPECT_EQ(clears, 0) << button;
        }
        if (*c.reason == 0) {
            ASSERT_EQ(bills().size(), 1u);
            EXPECT_EQ(bills()[0].paidAmount, 20.99);
        } else {
            click(w->button("Cancel"));
            settle();
        }
    }
}

// The counter's order type maps to the stored delivery type: none and dine-in give in-shop,
// takeaway gives pickup, and delivery gives delivery. The bill also keeps the card method, the
// customer, the current user as cashier, the notes, the discount and the items as given, with no
// delivery person.
TEST_F(CheckoutTest, BillRecordsTheSaleAsTheCounterHandedItOver) {
    struct Case {
        std::optional<OrderType> type;
        DeliveryType stored;
    };
    const std::vector<Case> cases = {{std::nullopt, DeliveryType::inShop},
                                     {OrderType::dineIn, DeliveryType::inShop},
                                     {OrderType::takeaway, DeliveryType::pickup},
                                     {OrderType::delivery, DeliveryType::delivery}};
    // Set once; each bill takes its cashier id from the current user.
    wait(MainDB::setCurrentUserId("staff-7"));
    CustomerModel customer;
    customer.id = "C1";
    customer.fullName = "Lina Haddad";
    customer.phone = "0501112233";
    for (const Case &c : cases) {
        wait(DB::bills().clear());
        const std::vector<BillItemModel> items = {cartLine("tea", 10.0, 0.5, 2), cartLine("cake", 4.0, 0.2)};
        CheckoutWidget *w = open(items, {.discountAmount = 3.0,
                                         .notes = QStringLiteral("no sugar"),
                                         .selectedCustomer = customer,
                                         .selectedOrderType = c.type});
        click(w->button("Card"));
        pressAndSettle(w, "Pay");
        ASSERT_EQ(bills().size(), 1u);
        const BillModel bill = bills()[0];
        EXPECT_EQ(bill.deliveryType, c.stored) << valueName(bill.deliveryType).toStdString();
        EXPECT_EQ(bill.paymentMethod, PaymentMethod::card);
        EXPECT_EQ(bill.customerId, "C1");
        EXPECT_EQ(bill.customerName, "Lina Haddad");
        EXPECT_EQ(bill.cashierId, "staff-7");
        EXPECT_EQ(bill.notes, "no sugar");
        EXPECT_EQ(bill.discountOverall, 3.0);
        EXPECT_EQ(bill.deliveryPersonId, std::nullopt);
        EXPECT_EQ(bill.items, items);
    }
}

// With licence id 3 stored, the two sales draw numbers that differ by one, in order.
TEST_F(CheckoutTest, BillNumbersCountUpFromTheTerminalPrefix) {
    wait(DB::main().put("licenseId", kevra::Value(int64_t(3))));
    for (const char *expected : {"1000031000", "1000031001"}) {
        CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
        pressAndSettle(w, "Pay");
        std::vector<QString> numbers;
        for (const BillModel &b : bills()) numbers.push_back(b.billNo);
        // Searched among all bills, since the order the store returns them in is not relied on.
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), QString::fromLatin1(expected)), numbers.end()) << expected;
    }
    EXPECT_EQ(bills().size(), 2u);
}

// Until the write completes, the dialog stays open, nothing is cleared and Pay is disabled. A
// second press therefore stores no second bill, and clears reaches exactly 1.
TEST_F(CheckoutTest, PayConfirmsOnlyOnceTheBillIsStored) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    QPointer<CheckoutWidget> guard(w);
    click(w->button("Pay"));
    // The append has not completed yet: nothing is cleared or confirmed.
    EXPECT_EQ(clears, 0);
    EXPECT_TRUE(dialogOpen(w));
    EXPECT_FALSE(w->button("Pay")->isEnabled());
    click(w->button("Pay")); // a second press while storing
    // The clearing callback is the sign that the write finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clears > 0; }, 3000));
    settle();
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(!guard || !dialogOpen(guard));
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(currentSnack(window.get()), "Checkout completed successfully");
}

// Closing the bills store makes every write fail. For both Pay and Print the dialog keeps the
// received text, names the button to press again and leaves that button enabled.
TEST_F(CheckoutTest, FailedBillWriteKeepsTheDialogAndTheCart) {
    wait(DB::bills().close());
    for (const char *name : {"Pay", "Print"}) {
        SCOPED_TRACE(name);
        CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
        w->receivedField()->setText("10");
        pressAndSettle(w, QString::fromLatin1(name));
        EXPECT_EQ(clears, 0) << "the cart stays";
        ASSERT_TRUE(dialogOpen(w));
        EXPECT_TRUE(w->errorLabel()->isVisibleTo(w));
        EXPECT_EQ(w->errorLabel()->text(), QStringLiteral("The till's data is not open: the sale was not stored. Restart "
                                                          "the till and press %1 again.").arg(QString::fromLatin1(name)));
        EXPECT_EQ(w->receivedField()->text(), "10");
        EXPECT_TRUE(w->button(QString::fromLatin1(name))->isEnabled()) << "the cashier may try again";
        EXPECT_NE(currentSnack(window.get()), "Checkout completed successfully");
        click(w->button("Cancel"));
        settle();
    }
}

// The boxes on a disk that fills and is freed again, and every message the window shows.
class CheckoutOnAFullDiskTest : public CheckoutTest {
protected:
    // Set in the constructor so the failing disk is in place before the base SetUp runs.
    CheckoutOnAFullDiskTest() { files = disk; }
    void SetUp() override {
        CheckoutTest::SetUp();
        // Routes operation-log notices to the window and records each queued snack, so a test sees
        // every message in order.
        OperationLog::setNoticeReceiver([](const QString &text) { showNotice(text); });
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::queued, window.get(),
                         [this](const QString &text) { snacks << text; });
    }

    // failAt and heal switch write failures on and off for the whole test.
    std::shared_ptr<FailingWrites> disk = std::make_shared<FailingWrites>();
    QStringList snacks;
};

// When the first write fails, nothing is stored, nothing is left pending and the cart stays. After
// heal, a second Pay stores one bill with the prefix and 1000, the number the first press drew,
// and only one success message appears.
TEST_F(CheckoutOnAFullDiskTest, PayOnAFullDiskStoresNothingAndPayAgainStoresOneBill) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    // From the first write on, writes fail, so not even the sale's intent is stored.
    disk->failAt(1, false);
    pressAndSettle(w, "Pay");
    EXPECT_EQ(clears, 0) << "the cart stays";
    ASSERT_TRUE(dialogOpen(w));
    EXPECT_EQ(w->errorLabel()->text(), "The disk is full: the sale was not stored. Free some space and press Pay again.");
    EXPECT_TRUE(bills().empty());
    EXPECT_EQ(OperationLog::pendingCount(), 0u) << "nothing is left to be stored later";

    disk->heal();
    pressAndSettle(w, "Pay");
    EXPECT_EQ(clears, 1);
    ASSERT_EQ(bills().size(), 1u);
    EXPECT_EQ(bills()[0].billNo, InvoiceConfigs::getInvoicePrefix() + "1000") << "the number the failed press drew";
    // Nothing of the first press comes back with the next operation.
    wait(OperationLog::finishPending());
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(snacks, QStringList{"Checkout completed successfully"});
}

// Cancelling after a failed Pay drops that sale, so the next sale is the only bill, under the same
// number.
TEST_F(CheckoutOnAFullDiskTest, PayOnAFullDiskThenCancelStoresNothingLater) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    disk->failAt(1, false);
    pressAndSettle(w, "Pay");
    ASSERT_TRUE(dialogOpen(w));
    click(w->button("Cancel"));
    settle();
    disk->heal();
    // The next sale of the day is the only one stored, under the number the failed one drew.
    w = open({cartLine("coffee", 3.0, 0.1)});
    pressAndSettle(w, "Pay");
    wait(OperationLog::finishPending());
    ASSERT_EQ(bills().size(), 1u);
    EXPECT_EQ(bills()[0].items.at(0).name, "coffee");
    EXPECT_EQ(bills()[0].billNo, InvoiceConfigs::getInvoicePrefix() + "1000");
}

// The sale counts as done once its intent is stored: the cart clears and a disk warning joins the
// success message. One operation stays pending until heal and finishPending write it, with no
// second warning and no second bill.
TEST_F(CheckoutOnAFullDiskTest, ABillWriteFailingAfterTheSaleIsStoredCompletesTheSaleAndWarns) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    QPointer<CheckoutWidget> guard(w);
    disk->failAt(2, false); // the intent is stored, the bill's box is not written
    pressAndSettle(w, "Pay");
    settle();
    EXPECT_EQ(clears, 1) << "the sale happened: the cart empties";
    EXPECT_TRUE(!guard || !dialogOpen(guard));
    EXPECT_EQ(snacks.size(), 2) << snacks.join(" | ").toStdString();
    EXPECT_TRUE(snacks.contains("Checkout completed successfully"));
    EXPECT_TRUE(snacks.contains("The sale is stored, but the disk is full: free space soon"));
    ASSERT_EQ(bills().size(), 1u) << "the screens read the sale as done";
    EXPECT_EQ(OperationLog::pendingCount(), 1u);

    disk->heal();
    wait(OperationLog::finishPending());
    EXPECT_EQ(OperationLog::pendingCount(), 0u);
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(snacks.size(), 2) << "told once";
}

// Paying a loaded order marks it completed and empties its table, which becomes available, with no
// extra history order. Paying with an order id that is not stored still stores the bill.
TEST_F(CheckoutTest, PayingALoadedOrderClosesItAndFreesItsTable) {
    RestaurantTable table;
    table.id = "T1";
    table.name = "Window";
    wait(TableDB::saveTable(table));
    TableOrder order;
    order.id = "1712000000000";
    order.tableId = "T1";
    order.items = {cartLine("tea", 2.0, 0.1)};
    wait(TableOrderDB::saveOrder(order));
    wait(TableDB::addOrderToTable("T1", order.id));
    // Adding the order first puts the table on dine, so its change to available can be seen.
    ASSERT_EQ(TableDB::getTable("T1")->status, TableStatus::onDine);

    CheckoutWidget *w = open(order.items, {.orderId = order.id, .selectedTable = TableDB::getTable("T1")});
    pressAndSettle(w, "Pay");
    EXPECT_EQ(TableOrderDB::getOrder(order.id)->status, TableOrderStatus::completed);
    EXPECT_TRUE(TableDB::getTable("T1")->activeOrderIds.isEmpty());
    EXPECT_EQ(TableDB::getTable("T1")->status, TableStatus::available);
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(TableOrderDB::getAllOrders().valueOrThrow().size(), 1u) << "no history order besides the closed one";

    // An order deleted meanwhile: the bill is still stored.
    CheckoutWidget *again = open(order.items, {.orderId = QStringLiteral("999")});
    pressAndSettle(again, "Pay");
    EXPECT_EQ(bills().size(), 2u);
    EXPECT_FALSE(TableOrderDB::getOrder("999").has_value());
    EXPECT_EQ(clears, 2);
}

// Paying at a table with no order id writes a completed dine-in order with the clock's
// milliseconds as its id. Its total is 10 plus 0.5 less the 1 discount, 9.5, and its discount
// field is 0. The table's active orders stay empty.
TEST_F(CheckoutTest, SaleAtATableWithoutAnOrderIsKeptAsItsHistory) {
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 30)));
    RestaurantTable table;
    table.id = "T2";
    wait(TableDB::saveTable(table));
    CustomerModel customer;
    customer.id = "C1";
    customer.fullName = "Omar";
    customer.phone = "0509";
    CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5)}, {.discountAmount = 1.0,
                                                           .selectedCustomer = customer,
                                                           .selectedTable = TableDB::getTable("T2")});
    pressAndSettle(w, "Pay");
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].id, QString::number(clockMs()));
    EXPECT_EQ(orders[0].tableId, "T2");
    EXPECT_EQ(orders[0].status, TableOrderStatus::completed);
    EXPECT_EQ(orders[0].orderType, OrderType::dineIn);
    EXPECT_EQ(orders[0].totalAmount, 9.5);
    EXPECT_EQ(orders[0].discountAmount, 0.0);
    EXPECT_EQ(orders[0].customerName, "Omar");
    EXPECT_EQ(orders[0].customerPhone, "0509");
    EXPECT_TRUE(TableDB::getTable("T2")->activeOrderIds.isEmpty()) << "the table itself is not touched";
}

// Hold stores an active dine-in order with total 8.5 (10 plus 0.5 less the 2 discount), discount
// 0, no driver and the clock time as its start. A new sale takes the clock's milliseconds as its
// id, and a loaded order keeps its own id. Only the loaded order joins T3's active orders, and no
// bill is written.
TEST_F(CheckoutTest, HoldStoresAnActiveOrder) {
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 30)));
    RestaurantTable table;
    table.id = "T3";
    wait(TableDB::saveTable(table));
    TableOrder loaded;
    loaded.id = "1700000000000";
    loaded.orderType = OrderType::delivery;
    loaded.deliveryPersonId = "driver-1";
    loaded.discountAmount = 4.0;
    // Saved as a delivery with a driver and a discount, so the held copy shows each of them
    // replaced.
    wait(TableOrderDB::saveOrder(loaded));

    struct Case {
        const char *what;
        CounterSale options;
        QString id, tableId;
    };
    const QString now = QString::number(clockMs());
    const std::vector<Case> cases = {
        {"a new sale without a table", {.discountAmount = 2.0}, now, ""},
        {"a loaded order at a table keeps its id", {.discountAmount = 2.0, .orderId = loaded.id,
                                                    .selectedTable = TableDB::getTable("T3")}, loaded.id, "T3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clears = 0;
        CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5)}, c.options);
        pressAndSettle(w, "Hold");
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(currentSnack(window.get()), "Order saved as Active");
        const std::optional<TableOrder> held = TableOrderDB::getOrder(c.id);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->status, TableOrderStatus::active);
        EXPECT_EQ(held->orderType, OrderType::dineIn);
        EXPECT_EQ(held->tableId, c.tableId);
        EXPECT_EQ(held->totalAmount, 8.5);
        EXPECT_EQ(held->discountAmount, 0.0);
        EXPECT_EQ(held->deliveryPersonId, std::nullopt);
        EXPECT_EQ(held->startTime, clockMs());
    }
    EXPECT_EQ(TableDB::getTable("T3")->activeOrderIds, QStringList{loaded.id});
    EXPECT_EQ(TableDB::getTable("T3")->status, TableStatus::onDine);
    EXPECT_TRUE(bills().empty());
}

// Holding a loaded order keeps its stored name and phone when no customer is chosen, and takes the
// chosen customer's otherwise.
TEST_F(CheckoutTest, HoldingALoadedOrderKeepsItsCustomerUnlessAnotherIsChosen) {
    TableOrder loaded;
    loaded.id = "1700000000000";
    loaded.customerName = "Rana Aziz";
    loaded.customerPhone = "0507654";
    CustomerModel other;
    other.id = "C2";
    other.fullName = "Omar";
    other.phone = "0509";
    struct Case {
        const char *what;
        std::optional<CustomerModel> chosen;
        QString name, phone;
    };
    const std::vector<Case> cases = {
        {"no customer chosen", std::nullopt, "Rana Aziz", "0507654"},
        {"another customer chosen", other, "Omar", "0509"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saved again in each case so the second case also starts from the stored customer.
        wait(TableOrderDB::saveOrder(loaded));
        CheckoutWidget *w = open({cartLine("tea", 10.0, 0.5)}, {.orderId = loaded.id, .selectedCustomer = c.chosen});
        pressAndSettle(w, "Hold");
        const std::optional<TableOrder> held = TableOrderDB::getOrder(loaded.id);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->customerName, c.name);
        EXPECT_EQ(held->customerPhone, c.phone);
    }
}

// Closing the order store makes Hold fail; the dialog stays open with a message naming Hold.
TEST_F(CheckoutTest, FailedHoldKeepsTheDialog) {
    wait(DB::tableOrders().close());
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    pressAndSettle(w, "Hold");
    EXPECT_EQ(clears, 0);
    ASSERT_TRUE(dialogOpen(w));
    EXPECT_EQ(w->errorLabel()->text(),
              "The till's data is not open: the order was not stored. Restart the till and press Hold again.");
}

// With the tables addon active, looking up Hold returns null while Cancel, Pay and Print remain.
TEST_F(CheckoutTest, HoldIsOfferedOnlyWithoutTheTablesAddon) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    EXPECT_NE(w->button("Hold"), nullptr);
    click(w->button("Cancel"));
    wait(AddonsDB::setAddonActive(QString::fromLatin1(addon_ids::tables), true));
    w = open({cartLine("tea", 2.0, 0.1)});
    EXPECT_EQ(w->button("Hold"), nullptr);
    for (const char *name : {"Cancel", "Pay", "Print"}) EXPECT_NE(w->button(QString::fromLatin1(name)), nullptr) << name;
}

// Cancel, and a click at (5, 5) on the overlay beside the dialog, both close it with no bill and
// no clear.
TEST_F(CheckoutTest, CancelAndATapBesideStoreNothing) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    QPointer<CheckoutWidget> guard(w);
    click(w->button("Cancel"));
    settle();
    EXPECT_TRUE(!guard || !dialogOpen(guard));

    w = open({cartLine("tea", 2.0, 0.1)});
    guard = w;
    auto *overlay = window->findChild<OverlayDialog *>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_TRUE(!guard || !dialogOpen(guard));
    EXPECT_TRUE(bills().empty());
    EXPECT_EQ(clears, 0);
}

// Without a printer the sale still completes: the success message shows first and the no-printer
// message second.
TEST_F(CheckoutTest, PrintWithoutAPrinterStillCompletesTheSale) {
    std::vector<QString> shown;
    QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::shown, window.get(),
                     [&](const QString &message) { shown.push_back(message); });
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    pressAndSettle(w, "Print");
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(clears, 1);
    // The two messages are shown one after another, so this waits for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2; }, 5000));
    EXPECT_EQ(shown, (std::vector<QString>{"Checkout completed successfully", "No printer found"}));
}

// A private CUPS server is made the default printer. The captured job must match a receipt
// generated for the same cashier, customer, items, order type and bill number. 24.0 is the
// subtotal, 2 times 10 plus 4; 23.7 is 24 plus 1.2 tax less the 1.5 discount.
TEST_F(CheckoutTest, PrintSendsTheReceiptOfTheStoredBillToThePrinter) {
    PrivateCupsd &cupsd = PrivateCupsd::shared();
    ASSERT_TRUE(cupsd.running()) << cupsd.startError().toStdString();
    cupsd.useAsServer();
    wait(cupsd.makeDefaultPrinter());
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(18, 45)));
    wait(DB::staffs().put("s1", staffMap("s1", "amira", "cashier")));
    wait(MainDB::setCurrentUserId("s1"));
    CustomerModel customer;
    customer.id = "C1";
    customer.fullName = "Lina Haddad";
    const std::vector<BillItemModel> items = {cartLine("tea", 10.0, 0.5, 2), cartLine("cake", 4.0, 0.2)};
    // The job count before the sale, so the wait looks for exactly the next job.
    const int before = cupsd.jobsSoFar();

    CheckoutWidget *w = open(items, {.discountAmount = 1.5, .selectedCustomer = customer,
                                     .selectedOrderType = OrderType::takeaway});
    click(w->button("Card"));
    pressAndSettle(w, "Print");
    ASSERT_EQ(bills().size(), 1u);
    const std::optional<PrivateCupsd::CapturedJob> job = cupsd.waitForJob(before + 1);
    ASSERT_TRUE(job.has_value()) << cupsd.log().toStdString();

    ReceiptOptions options;
    options.discount = 1.5;
    options.paymentMethod = "card";
    const Bytes expected = wait(ReceiptController().generateReceiptBytes(
        QStringLiteral("amira"), QStringLiteral("Lina Haddad"), std::nullopt, items, OrderType::takeaway, 24.0, 23.7,
        1.2, bills()[0].billNo, options));
    EXPECT_EQ(job->bytes, QByteArray(reinterpret_cast<const char *>(expected.data()), qsizetype(expected.size())));
}

TEST_F(CheckoutTest, ScannersEnterPressesNoButton) {
    CheckoutWidget *w = open({cartLine("tea", 2.0, 0.1)});
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    }
    // A code typed by the scanner ends with Enter, wherever the focus is; the counter's listener takes
    // its characters out of the field again.
    BarcodeListener listener;
    // Keys go to the focused widget, or to the overlay when nothing has focus.
    QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : window->findChild<OverlayDialog *>();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, "4006381333931");
    QTest::keyClick(focused, Qt::Key_Return);
    settle();
    EXPECT_TRUE(dialogOpen(w));
    EXPECT_EQ(w->receivedField()->text(), "2.10") << "the received amount is not typed over";
    EXPECT_TRUE(bills().empty());
    EXPECT_EQ(clears, 0);
}

} // namespace

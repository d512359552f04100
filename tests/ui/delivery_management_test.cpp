/*
 * Drives the delivery screens through the UI against a real test database. It covers the index
 * with its three tabs, the active-orders list that turns an order into exactly one sale, the
 * per-day history with its settle toggles and date picker, the delivery-persons list, and the
 * counter's live delivery-orders dialog. Each test seeds table orders and staff records, opens a
 * screen through the navigator, lets the event loop settle, and then inspects shown orders, labels
 * and stored bills. SetUp stores one delivery person, "d1" named "karim", before every test, so
 * driver lookups resolve unless a test damages or removes that record.
 */
#include <algorithm>
#include <functional>

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/common/delivery_orders.h"
#include "components/common/date_picker.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/bill_db.h"
#include "db/table_order_db.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/delivery/delivery_history_tab.h"
#include "screens/delivery/delivery_index.h"
#include "screens/delivery/delivery_persons_tab.h"
#include "screens/main/index_page.h"
#include "screens/more/more_index.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// 10:00 local on 12 May 2025.
const QDateTime kDay(QDate(2025, 5, 12), QTime(10, 0));

// Converts a local date-time to epoch milliseconds, the unit startTime is compared in here.
qint64 at(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

// Builds an order with one tea line. The table id follows the type: "delivery" for delivery orders
// and "pickup" for every other type, takeaway included. The total is set apart from the items, so
// a test can use a figure like 12.34 that the line does not add up to.
TableOrder order(const QString &id, OrderType type, qint64 startTime, double total = 10.5) {
    TableOrder o;
    o.id = id;
    o.orderType = type;
    o.startTime = startTime;
    o.tableId = type == OrderType::delivery ? QStringLiteral("delivery") : QStringLiteral("pickup");
    o.items = {cartLine("tea", 10.0, 0.5)};
    o.totalAmount = total;
    return o;
}

class DeliveryManagementTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // wait blocks until the put completes, so the driver exists before any screen loads staff.
        wait(DB::staffs().put("d1", staffMap("d1", "karim", "delivery_person")));
    }
    // replaceAll drops whatever screen an earlier step opened, so each call yields a fresh index.
    // settle lets its asynchronous loads finish before the caller reads it.
    DeliveryIndex *showIndex() {
        auto *index = new DeliveryIndex;
        navigator->replaceAll(index);
        settle();
        return index;
    }
    // Opens a new index on each call and switches to the history tab. The cast yields null if that
    // page is not a DeliveryHistoryTab.
    DeliveryHistoryTab *showHistory() {
        DeliveryIndex *index = showIndex();
        click(index->tabButton(DeliveryIndex::Tab::history));
        settle();
        return qobject_cast<DeliveryHistoryTab *>(index->tabPage(DeliveryIndex::Tab::history));
    }
    // Keeps the last visible, unfinished overlay in findChildren order and treats it as the
    // frontmost. It returns null when none is open.
    OverlayDialog *topDialog() const {
        OverlayDialog *top = nullptr;
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (d->isVisible() && !d->isFinished()) top = d;
        return top;
    }
    // Presses Complete on the card at position card, then presses Confirm twice. The ASSERT_NE
    // only returns from this helper, so the caller carries on after it fails.
    void confirmCompletion(ActiveOrdersTab *tab, size_t card) {
        click(tab->card(card)->findChild<QPushButton *>("completeButton"));
        settle();
        OverlayDialog *confirm = topDialog();
        ASSERT_NE(confirm, nullptr);
        QPushButton *ok = confirm->findChild<QPushButton *>("confirmButton");
        click(ok);
        // The first press must disable Confirm; the second press is then a no-op, which is what
        // lets callers expect exactly one bill.
        EXPECT_FALSE(ok->isEnabled()) << "a second press cannot start a second sale";
        click(ok);
    }
    // valueOrThrow turns a failed read into an exception, which fails the test instead of yielding
    // an empty list.
    std::vector<BillModel> bills() const { return BillDB::getAllBillsAsMap().valueOrThrow().values(); }
};

// Checks the heading, all three tab buttons and that the active-orders tab holds an
// ActiveOrdersTab.
TEST_F(DeliveryManagementTest, TabsAndTheirPlaces) {
    DeliveryIndex *index = showIndex();
    EXPECT_TRUE(visibleTexts(index).contains("Delivery Management"));
    for (const char *label : {"Active Orders", "Delivery Persons", "History"})
        EXPECT_NE(buttonNamed(index, QString::fromLatin1(label)), nullptr) << label;
    EXPECT_NE(qobject_cast<ActiveOrdersTab *>(index->tabPage(DeliveryIndex::Tab::activeOrders)), nullptr);

    // The same screen is the delivery add-on's page in More.
    QWidget *addonPage = MoreIndex::getWidget(addon_ids::delivery, window.get());
    EXPECT_NE(qobject_cast<DeliveryIndex *>(addonPage), nullptr);
    // The add-on page is deleted here so it does not outlive the test.
    delete addonPage;
}

// Completes a delivery order and checks that the single sale copies the order's customer, driver,
// cashier, items and total, with the discount held to the tax.
TEST_F(DeliveryManagementTest, MarkingDeliveredStoresExactlyOneSale) {
    // The current user becomes the bill's cashierId, checked further down as "staff-7".
    wait(MainDB::setCurrentUserId("staff-7"));
    TableOrder delivery = order("1700000000123", OrderType::delivery, at(kDay), 12.34);
    delivery.customerId = "C1";
    delivery.customerName = "Lina";
    delivery.customerPhone = "0501";
    delivery.deliveryPersonId = "d1";
    // A free sample whose tax alone caps the discount: 0.1 x 3 must count exactly 0.3, not
    // 0.30000000000000004.
    delivery.items = {cartLine("sample", 0.0, 0.1, 3)};
    // The discount of 100 far exceeds the order; the bill is expected to keep only 0.3, the tax of
    // three zero-priced samples at 0.1 each.
    delivery.discountAmount = 100.0;
    // Starting the takeaway one second earlier makes the delivery the newest, so it is card 0.
    TableOrder takeaway = order("1700000000200", OrderType::takeaway, at(kDay) - 1000);
    for (const TableOrder &o : {delivery, takeaway}) wait(TableOrderDB::saveOrder(o));

    DeliveryIndex *index = showIndex();
    auto *tab = qobject_cast<ActiveOrdersTab *>(index->tabPage(DeliveryIndex::Tab::activeOrders));
    ASSERT_EQ(tab->shownOrders().size(), 2u);
    EXPECT_EQ(tab->shownOrders()[0].id, delivery.id) << "newest first";
    // The first bill in an empty store is expected to be numbered with the invoice prefix followed
    // by "1000".
    const QString expectedNo = InvoiceConfigs::getInvoicePrefix() + "1000";

    confirmCompletion(tab, 0);
    // Completion runs asynchronously; the test polls the stored status for up to 3000 ms rather
    // than sleeping.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TableOrderDB::getOrder(delivery.id)->status == TableOrderStatus::completed; }, 3000));
    settle();
    ASSERT_EQ(bills().size(), 1u) << "one bill however often Confirm was pressed";
    const BillModel bill = bills()[0];
    EXPECT_EQ(bill.billNo, expectedNo);
    EXPECT_EQ(bill.paymentMethod, PaymentMethod::cash);
    EXPECT_EQ(bill.deliveryType, DeliveryType::delivery);
    // Paid and tendered both equal the order's totalAmount of 12.34, not the sum of its item
    // lines.
    EXPECT_EQ(bill.paidAmount, 12.34);
    EXPECT_EQ(bill.tenderAmount, 12.34);
    EXPECT_EQ(bill.customerId, "C1");
    EXPECT_EQ(bill.customerName, "Lina");
    EXPECT_EQ(bill.deliveryPersonId, "d1");
    EXPECT_EQ(bill.cashierId, "staff-7");
    EXPECT_EQ(bill.items, delivery.items);
    EXPECT_EQ(bill.discountOverall, 0.3);
    EXPECT_EQ(currentSnack(window.get()), "Order marked as Delivered & Sale Created");
    ASSERT_EQ(tab->shownOrders().size(), 1u) << "the completed order left the list";

    // A take-away completed here is picked up, as it would be at the counter.
    click(tab->card(0)->findChild<QPushButton *>("completeButton"));
    settle();
    // A takeaway card offers "Mark as Done" instead of a delivered label.
    EXPECT_EQ(tab->card(0)->findChild<QPushButton *>("completeButton")->text(), "Mark as Done");
    click(topDialog()->findChild<QPushButton *>("confirmButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills().size() == 2; }, 3000));
    settle();
    // The takeaway's bill is the one whose number differs from the first; it must be stored as a
    // pickup.
    for (const BillModel &b : bills())
        if (b.billNo != expectedNo) {
            EXPECT_EQ(b.deliveryType, DeliveryType::pickup);
        }
}

// A second completeOrder on the same order rejects with an exception and stores no second bill.
TEST_F(DeliveryManagementTest, AnOrderAlreadyCompletedIsNotSoldAgain) {
    TableOrder delivery = order("1700000000123", OrderType::delivery, at(kDay));
    wait(TableOrderDB::saveOrder(delivery));
    // Completed elsewhere (the counter's dialog) while this card was still shown.
    wait(ActiveOrdersTab::completeOrder(delivery));
    // The call passes the stale copy still marked active, as a card left on screen would.
    EXPECT_THROW(wait(ActiveOrdersTab::completeOrder(delivery)), std::exception);
    EXPECT_EQ(bills().size(), 1u);
}

TEST_F(DeliveryManagementTest, RemovedDriverShowsAsNone) {
    // Clock::now() puts the order on today, which the history tab shows by default, without a
    // fixed clock.
    TableOrder delivery = order("1700000000123", OrderType::delivery, at(Clock::now()));
    delivery.deliveryPersonId = "removed";
    wait(TableOrderDB::saveOrder(delivery));
    DeliveryIndex *index = showIndex();
    auto *tab = qobject_cast<ActiveOrdersTab *>(index->tabPage(DeliveryIndex::Tab::activeOrders));
    // The driver id matches no staff record, so the active card offers assignment and the history
    // shows "No Driver".
    EXPECT_EQ(tab->card(0)->findChild<QPushButton *>("driverButton")->text(), "Assign Driver");
    DeliveryHistoryTab *history = showHistory();
    ASSERT_EQ(history->shownOrders().size(), 1u);
    EXPECT_EQ(history->card(0)->findChild<QLabel *>("historyDriver")->text(), "No Driver");
}

// A damaged order or staff record is said where the screen would list it, never shown as nothing
// stored. Each case damages one record, opens one view and mends the record again.
TEST_F(DeliveryManagementTest, AnUnreadableRecordIsSaidNotShownAsNothingStored) {
    // The fixed clock makes the history's day kDay, which is the day the order in the "history
    // driver" case is saved on.
    ScopedFixedClock clock(kDay);
    // Damage writes a plain string where a record is expected, so decoding that key fails. Mend
    // deletes the key or rewrites the valid staff record.
    const auto damageOrders = [] { wait(DB::tableOrders().put("broken", Value("not an order"))); };
    const auto mendOrders = [] { wait(DB::tableOrders().deleteKey("broken")); };
    const auto damageStaff = [] { wait(DB::staffs().put("d1", Value("not a staff member"))); };
    const auto mendStaff = [] { wait(DB::staffs().put("d1", staffMap("d1", "karim", "delivery_person"))); };
    struct Case {
        const char *name;
        std::function<void()> damage;
        std::function<QWidget *()> open;
        std::function<void()> mend;
        QString failure;
        QString nothingStored;
    };
    // Each case pairs the failure prefix that must appear with the empty-state text that must not.
    const Case cases[] = {
        {"active orders", damageOrders,
         [&] { return showIndex()->tabPage(DeliveryIndex::Tab::activeOrders); }, mendOrders,
         "Could not read the orders: ", "No active orders"},
        {"history", damageOrders, [&]() -> QWidget * { return showHistory(); }, mendOrders,
         "Could not read the orders: ", "No delivery history for this date"},
        {"history driver",
         [&] {
             // This order gives the history a card whose driver lookup reads the damaged staff
             // record.
             TableOrder delivery = order("1700000000010", OrderType::delivery, at(kDay));
             delivery.deliveryPersonId = "d1";
             wait(TableOrderDB::saveOrder(delivery));
             damageStaff();
         },
         [&]() -> QWidget * { return showHistory(); }, mendStaff, "Could not read the staff: ", "No Driver"},
        {"checkout drivers", damageStaff,
         []() -> QWidget * { return showDeliveryCheckout([](const std::optional<AppUser> &) {}, [](const std::optional<AppUser> &) {}); },
         mendStaff, "Could not read the staff: ", "No active drivers found"},
    };
    // Damage, open, check and mend run in this order, so each case sees only its own damage. A
    // failing ASSERT leaves the loop before mend, and the remaining cases are not run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        QWidget *shown = c.open();
        settle();
        ASSERT_NE(shown, nullptr);
        const QStringList texts = visibleTexts(shown);
        // Only the prefix is fixed; the rest of the text carries the read error's detail.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(c.failure); }))
            << texts.join(" | ").toStdString();
        EXPECT_FALSE(texts.contains(c.nothingStored));
        // Said whole: a wrapped message gets the height its lines need, not a cut-off third line.
        for (QLabel *label : shown->findChildren<QLabel *>())
            if (label->isVisible() && label->wordWrap() && label->text().startsWith(c.failure)) {
                // heightForWidth is the height the wrapped text needs at the label's current
                // width; a shorter label would clip lines.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        c.mend();
    }
}

// Only kDay's delivery orders count, so the takeaway and yesterday's order are left out. That
// gives Total 10 + 20 = 30, Settled 20 and Pending 10, with "done" first because it starts 60000
// ms later.
TEST_F(DeliveryManagementTest, HistoryFiguresAndSettling) {
    ScopedFixedClock clock(kDay);
    TableOrder active = order("1700000000010", OrderType::delivery, at(kDay), 10.0);
    TableOrder done = order("1700000000020", OrderType::delivery, at(kDay) + 60000, 20.0);
    done.status = TableOrderStatus::completed;
    done.isSettled = true;
    done.deliveryPersonId = "d1";
    TableOrder takeaway = order("1700000000030", OrderType::takeaway, at(kDay), 99.0);
    TableOrder yesterday = order("1700000000040", OrderType::delivery, at(kDay.addDays(-1)), 50.0);
    for (const TableOrder &o : {active, done, takeaway, yesterday}) wait(TableOrderDB::saveOrder(o));

    DeliveryHistoryTab *history = showHistory();
    EXPECT_EQ(history->dateLabel()->text(), "Monday, May 12, 2025");
    ASSERT_EQ(history->shownOrders().size(), 2u);
    EXPECT_EQ(history->shownOrders()[0].id, done.id);
    EXPECT_EQ(history->statValue("Total Orders"), "2");
    EXPECT_EQ(history->statValue("Total Amount"), "30.00");
    EXPECT_EQ(history->statValue("Settled"), "20.00");
    EXPECT_EQ(history->statValue("Pending"), "10.00");
    EXPECT_EQ(history->card(0)->findChild<QLabel *>("settleState")->text(), "Settled");
    EXPECT_EQ(history->card(1)->findChild<QLabel *>("settleState")->text(), "Pending Settle");
    EXPECT_EQ(history->card(0)->findChild<QLabel *>("historyDriver")->text(), "karim");

    // Card 1 is the active order; tapping its strip marks it settled, so Settled becomes 30.00 and
    // Pending 0.00.
    click(history->card(1)->findChild<TapFrame *>("settleStrip"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->statValue("Settled") == "30.00"; }, 3000));
    EXPECT_EQ(currentSnack(window.get()), "Payment Settled");
    EXPECT_EQ(history->statValue("Pending"), "0.00");

    // Back to pending: no message, the pending total rises again.
    settle();
    click(history->card(1)->findChild<TapFrame *>("settleStrip"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->statValue("Pending") == "10.00"; }, 3000));
    // Checks the stored order, not only the shown figure, after the toggle back.
    EXPECT_FALSE(TableOrderDB::getOrder(active.id)->isSettled);
}

TEST_F(DeliveryManagementTest, ChangeDateShowsThatDay) {
    ScopedFixedClock clock(kDay);
    // Both orders lie on earlier days, so the default day, today, starts empty.
    wait(TableOrderDB::saveOrder(order("1700000000040", OrderType::delivery, at(kDay.addDays(-1)), 50.0)));
    wait(TableOrderDB::saveOrder(order("1700000000050", OrderType::takeaway, at(kDay.addDays(-2)), 5.0)));
    DeliveryHistoryTab *history = showHistory();
    ASSERT_NE(history->stateView(), nullptr);
    EXPECT_EQ(history->stateView()->message(), "No delivery history for this date");

    click(history->changeDateButton());
    settle();
    auto *picker = window->findChild<DatePickerDialog *>();
    ASSERT_NE(picker, nullptr);
    // The picker is bounded from 2023-01-01 up to the fixed today.
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2023, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), kDay.date());
    // choose picks the day and closes the picker; yesterday holds one delivery order of 50.
    picker->choose(kDay.date().addDays(-1));
    settle();
    EXPECT_EQ(history->shownOrders().size(), 1u);
    EXPECT_EQ(history->statValue("Total Amount"), "50.00");

    // A day with only take-away orders has no delivery history.
    click(history->changeDateButton());
    settle();
    // Two days back holds only a takeaway, which history does not count.
    window->findChild<DatePickerDialog *>()->choose(kDay.date().addDays(-2));
    settle();
    ASSERT_NE(history->stateView(), nullptr);
    EXPECT_EQ(history->stateView()->message(), "No delivery history for this date");
}

// The tab lists the seeded driver. After the staff record is deleted, a newly built tab shows the
// empty state; the earlier tab is not relied on to refresh.
TEST_F(DeliveryManagementTest, DeliveryPersonsTab) {
    DeliveryIndex *index = showIndex();
    click(index->tabButton(DeliveryIndex::Tab::deliveryPersons));
    settle();
    auto *persons = qobject_cast<DeliveryPersonsTab *>(index->tabPage(DeliveryIndex::Tab::deliveryPersons));
    ASSERT_EQ(persons->shownDrivers().size(), 1u);
    EXPECT_TRUE(visibleTexts(persons).contains("karim"));

    wait(DB::staffs().deleteKey(kevra::Key(QStringLiteral("d1"))));
    auto *empty = new DeliveryPersonsTab;
    navigator->replaceAll(empty);
    settle();
    ASSERT_NE(empty->stateView(), nullptr);
    EXPECT_EQ(empty->stateView()->message(), "No delivery persons added yet.");
}

// Opens the counter's delivery dialog over the main page and changes orders only through the
// database. The dialog's list is expected to follow without being reopened.
TEST_F(DeliveryManagementTest, CounterDialogFollowsTheSameOrdersLive) {
    auto *index = new IndexPage;
    navigator->replaceAll(index);
    settle();
    showDeliveryOrders();
    settle();
    auto *dialog = window->findChild<DeliveryOrdersDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->tab()->shownOrders().empty());
    wait(TableOrderDB::saveOrder(order("1700000000300", OrderType::delivery, at(Clock::now()))));
    settle();
    ASSERT_EQ(dialog->tab()->shownOrders().size(), 1u);
    // The order is completed through the static call rather than a card press, so the list drop
    // comes from the stored change alone.
    wait(ActiveOrdersTab::completeOrder(dialog->tab()->shownOrders()[0]));
    settle();
    EXPECT_TRUE(dialog->tab()->shownOrders().empty());
}

} // namespace

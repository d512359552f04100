/*
 * UI tests for the tab of open orders. Each test stores orders, tables, staff and bills through
 * the database helpers and waits for each write. It then shows an ActiveOrdersTab through the
 * navigator and lets settle() run the tab's reads and layout. The tests check which orders are
 * listed and in what order, how the cards are laid out, how completing an order becomes a bill,
 * driver assignment, handing a held sale back to the counter, and the details dialog. The failure
 * fixture closes a store box after the tab is shown, so the next write fails. It records every
 * snack message, so the tests can check what the user is told.
 */
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/common/delivery_orders.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/main/index_page.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Builds an open order with one tea line and a total of 10.5. The name and phone are set to empty
// strings, which the details test treats as having no customer. startTime is the value the
// listings sort by, newest (largest) first.
TableOrder order(const QString &id, OrderType type, qint64 startTime, const QString &tableId = QString()) {
    TableOrder o;
    o.id = id;
    o.orderType = type;
    o.startTime = startTime;
    o.tableId = tableId;
    o.customerName = QString();
    o.customerPhone = QString();
    o.items = {cartLine("tea", 10.0, 0.5)};
    o.totalAmount = 10.5;
    return o;
}

class ActiveOrdersTest : public UiTest {
protected:
    // replaceAll leaves this tab as the only page. HeldSales::hidden is the Delivery screen, and
    // listed is the counter's dialog.
    ActiveOrdersTab *showTab(ActiveOrdersTab::HeldSales held = ActiveOrdersTab::HeldSales::hidden) {
        auto *tab = new ActiveOrdersTab(held);
        navigator->replaceAll(tab);
        settle();
        return tab;
    }
    static QString cardText(ActiveOrdersTab *tab, size_t i, const char *name) {
        auto *l = tab->card(i)->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Null when the card offers no such button; tests compare with nullptr to prove a button is
    // absent.
    static QPushButton *cardButton(ActiveOrdersTab *tab, size_t i, const char *name) {
        return tab->card(i)->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static std::vector<QString> shownIds(const ActiveOrdersTab *tab) {
        std::vector<QString> ids;
        for (const TableOrder &o : tab->shownOrders()) ids.push_back(o.id);
        return ids;
    }
    // valueOrThrow makes a failed read fail the test instead of looking like an empty bill list.
    std::vector<BillModel> bills() const { return BillDB::getAllBillsAsMap().valueOrThrow().values(); }
    // Open take-away and delivery orders, a held sale, a table's order and a completed one.
    static void storeListingOrders() {
        // The completed order has the largest startTime (9), so it would head the list if status
        // were ignored.
        TableOrder completed = order("1700000000005", OrderType::takeaway, 9);
        completed.status = TableOrderStatus::completed;
        TableOrder named = order("1700000000123", OrderType::delivery, 5);
        named.customerName = "Lina Haddad";
        named.customerPhone = "0501112233";
        // Table T1 is saved and names order 3 as active, so that order belongs to the tables page.
        // Order 4 points at T9, which is never saved, so it counts as held.
        RestaurantTable table;
        table.id = "T1";
        table.activeOrderIds = {"1700000000003"};
        wait(TableDB::saveTable(table));
        for (const TableOrder &o : {order("1700000000001", OrderType::takeaway, 3), named,
                                    order("1700000000002", OrderType::dineIn, 4),         // held without a table
                                    order("1700000000003", OrderType::dineIn, 8, "T1"), // at a table: the tables page
                                    order("1700000000004", OrderType::dineIn, 2, "T9"), // its table is gone: held
                                    completed})
            wait(TableOrderDB::saveOrder(o));
    }
};

// The Delivery screen lists what it can complete; a held dine-in sale is not one of them.
TEST_F(ActiveOrdersTest, DeliveryScreenListsOpenTakeawayAndDeliveryOrdersNewestFirst) {
    storeListingOrders();
    ActiveOrdersTab *tab = showTab();
    // Descending startTime: the delivery order (5) comes before the take-away (3). The dine-in
    // orders and the completed one are left out.
    EXPECT_EQ(shownIds(tab), (std::vector<QString>{"1700000000123", "1700000000001"}));
    // The card shows the last four digits of the id: 1700000000123 gives #0123.
    EXPECT_EQ(cardText(tab, 0, "orderNumber"), "Order: #0123");
    EXPECT_EQ(cardText(tab, 0, "customerName"), "Lina Haddad");
    EXPECT_EQ(cardText(tab, 0, "customerPhone"), "0501112233");
    EXPECT_EQ(cardButton(tab, 0, "completeButton")->text(), "Mark as Delivered");
    EXPECT_EQ(cardText(tab, 1, "orderKind"), "Takeaway Order");
    EXPECT_EQ(cardButton(tab, 1, "completeButton")->text(), "Mark as Done");
}

// The counter's dialog also lists sales held without a table, the one place they can be loaded back.
// One rule whatever the count or the window: cards of one width packed from the left, wrapping.
TEST_F(ActiveOrdersTest, CardsKeepOneWidthAndPackFromTheLeftForAnyCountAndWidth) {
    // Each pass adds one take-away (ids 1700000000101 and up, startTime equal to count), so count
    // cards are shown at each of three widths.
    ActiveOrdersTab *tab = showTab();
    // The horizontal gap between cards on one row is 16 px.
    const QPoint gap(16, 0);
    for (int count = 1; count <= 5; ++count) {
        wait(TableOrderDB::saveOrder(order(QString::number(1700000000100 + count), OrderType::takeaway, count)));
        for (const int width : {1280, 1500, 1200}) {
            SCOPED_TRACE(QString("%1 cards at %2").arg(count).arg(width).toStdString());
            // settle() after the resize lets the layout reflow before the geometry is read.
            window->resize(width, 800);
            settle();
            ASSERT_EQ(tab->shownOrders().size(), size_t(count));
            const int left = tab->card(0)->parentWidget()->layout()->contentsRect().left();
            const QRect first = tab->card(0)->geometry();
            EXPECT_EQ(first.width(), 350);
            EXPECT_EQ(first.left(), left);
            for (size_t i = 1; i < size_t(count); ++i) {
                const QRect card = tab->card(i)->geometry();
                const QRect before = tab->card(i - 1)->geometry();
                EXPECT_EQ(card.width(), 350) << i;
                // QRect::right() is left + width − 1. A card at left L with width 350 ends at L +
                // 349, so the next card on the same row starts at L + 366. A card on a new row
                // starts at the layout's left content edge.
                if (card.top() == before.top()) EXPECT_EQ(card.left(), before.right() + 1 + gap.x()) << i;
                else EXPECT_EQ(card.left(), left) << i << " starts a row";
            }
            // The last card must not run past the right edge of the area that holds the cards.
            EXPECT_LE(tab->card(size_t(count) - 1)->geometry().right(), tab->card(0)->parentWidget()->width());
        }
    }
    // Returns the window to the first width tried.
    window->resize(1280, 800);
}

// With held sales listed, orders 2 (startTime 4) and 4 (startTime 2) join the list in startTime
// order. Order 3 stays out because its table exists.
TEST_F(ActiveOrdersTest, CounterDialogAlsoListsHeldSales) {
    storeListingOrders();
    ActiveOrdersTab *tab = showTab(ActiveOrdersTab::HeldSales::listed);
    EXPECT_EQ(shownIds(tab),
              (std::vector<QString>{"1700000000123", "1700000000002", "1700000000001", "1700000000004"}));
    // Card 1 is order 2, the held sale. It has no customer, so it reads Walk-in and has no phone
    // label.
    EXPECT_EQ(cardText(tab, 1, "customerName"), "Walk-in");
    EXPECT_EQ(cardText(tab, 1, "customerPhone"), "<none>");
    EXPECT_EQ(cardText(tab, 1, "orderKind"), "Held Sale");
    EXPECT_EQ(cardButton(tab, 1, "completeButton"), nullptr) << "a held sale is paid at the counter";
    // Every listed order, held or not, can be loaded back.
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(cardButton(tab, i, "loadButton"), nullptr) << i;
}

// The tab is shown once and never re-shown: it follows writes to the order box by itself. The
// empty label exists only while no order is listed and is removed (null) otherwise.
TEST_F(ActiveOrdersTest, FollowsTheBox) {
    ActiveOrdersTab *tab = showTab();
    ASSERT_NE(tab->emptyLabel(), nullptr);
    EXPECT_EQ(tab->emptyLabel()->text(), "No active orders");
    TableOrder saved = order("1700000000777", OrderType::takeaway, 1);
    wait(TableOrderDB::saveOrder(saved));
    settle();
    EXPECT_EQ(shownIds(tab), std::vector<QString>{"1700000000777"});
    EXPECT_EQ(tab->emptyLabel(), nullptr);
    wait(TableOrderDB::closeOrder(saved.id));
    settle();
    EXPECT_TRUE(tab->shownOrders().empty());
    ASSERT_NE(tab->emptyLabel(), nullptr);
}

TEST_F(ActiveOrdersTest, HeldOrderLoadsBackIntoTheCounter) {
    // A current staff member is set so that the index page can be shown.
    wait(DB::staffs().put("s1", staffMap("s1", "amira", "cashier")));
    wait(MainDB::setCurrentUserId("s1"));
    auto *index = new IndexPage;
    navigator->replaceAll(index);
    settle();
    TableOrder held = order("1700000000002", OrderType::dineIn, 4);
    // Two lines, tea with quantity 2, so the test can check that the lines are handed over
    // unchanged.
    held.items = {cartLine("tea", 10.0, 0.5, 2), cartLine("cake", 3.0, 0.15)};
    wait(TableOrderDB::saveOrder(held));

    // Opens the counter's dialog, which lists held sales.
    showDeliveryOrders();
    settle();
    auto *dialog = window->findChild<DeliveryOrdersDialog *>();
    ASSERT_NE(dialog, nullptr);
    ActiveOrdersTab *tab = dialog->tab();
    ASSERT_EQ(shownIds(tab), std::vector<QString>{held.id});
    click(cardButton(tab, 0, "loadButton"));
    // Checked straight after the click, before settle(): the pending order and the billing tab are
    // set during the click itself.
    ASSERT_TRUE(index->pendingTableOrder().has_value());
    EXPECT_EQ(index->pendingTableOrder()->id, held.id);
    EXPECT_EQ(index->pendingTableOrder()->items, held.items);
    EXPECT_EQ(index->selectedTab(), NavTab::billing);
    settle();
    // Only after settle() is the dialog gone.
    EXPECT_EQ(window->findChild<DeliveryOrdersDialog *>(), nullptr) << "the dialog closed before the hand-over";
}

TEST_F(ActiveOrdersTest, CompletingAnOrderStoresAPaidCashBill) {
    wait(MainDB::setCurrentUserId("staff-7"));
    TableOrder takeaway = order("1700000000001", OrderType::takeaway, 3);
    // With the 1.5 cheese option and quantity 2 the subtotal is (10 + 1.5) × 2 = 23, and the tax
    // is 0.5 × 2 = 1.
    BillItemModel withOptions = cartLine("burger", 10.0, 0.5, 2).copyWith({.kotOptions = KotOptions{{"cheese", 1.5}}});
    takeaway.items = {withOptions};
    takeaway.customerId = "C1";
    takeaway.customerName = "Omar";
    takeaway.deliveryPersonId = "d1";
    takeaway.discountAmount = 100.0; // above subtotal 23 + tax 1
    takeaway.totalAmount = 12.34;    // as the counter stored it
    wait(TableOrderDB::saveOrder(takeaway));
    ActiveOrdersTab *tab = showTab();

    // markAsDelivered returns its confirmation dialog directly. Cancelling must store no bill and
    // leave the order active.
    OverlayDialog *confirm = tab->markAsDelivered(takeaway);
    settle();
    EXPECT_TRUE(visibleTexts(confirm).contains("Confirm Delivery"));
    EXPECT_TRUE(visibleTexts(confirm).contains("Order #0001"));
    click(confirm->findChild<QPushButton *>("cancelButton"));
    settle();
    EXPECT_TRUE(bills().empty());
    EXPECT_EQ(TableOrderDB::getOrder(takeaway.id)->status, TableOrderStatus::active);

    click(cardButton(tab, 0, "completeButton"));
    settle();
    confirm = nullptr;
    // The cancelled dialog may still exist as a hidden child, so the last visible one is taken as
    // the new confirmation.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
        if (d->isVisible()) confirm = d;
    ASSERT_NE(confirm, nullptr);
    QPushButton *ok = confirm->findChild<QPushButton *>("confirmButton");
    EXPECT_EQ(ok->text(), "Confirm");
    click(ok);
    // Together with the bill count of 1 below, this shows that a second press while storing adds
    // no second bill.
    click(ok); // a second press while the bill is stored
    // Storing is asynchronous, so the test waits up to 3 s for the order to be completed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TableOrderDB::getOrder(takeaway.id)->status == TableOrderStatus::completed; }, 3000));
    settle();
    ASSERT_EQ(bills().size(), 1u);
    const BillModel bill = bills()[0];
    EXPECT_EQ(bill.deliveryType, DeliveryType::pickup) << "a take-away is picked up, as at the counter";
    EXPECT_EQ(bill.paymentMethod, PaymentMethod::cash);
    // Paid and tendered amounts take the total as stored (12.34); they are not recomputed from the
    // lines.
    EXPECT_EQ(bill.paidAmount, 12.34);
    EXPECT_EQ(bill.tenderAmount, 12.34);
    // The discount of 100 is capped at subtotal plus tax: 23 + 1 = 24.
    EXPECT_EQ(bill.discountOverall, 24.0) << "cut to subtotal with options plus tax";
    EXPECT_EQ(bill.items, takeaway.items);
    EXPECT_EQ(bill.cashierId, "staff-7");
    EXPECT_EQ(bill.customerId, "C1");
    EXPECT_EQ(bill.customerName, "Omar");
    EXPECT_EQ(bill.deliveryPersonId, "d1");
    // With no earlier bills, the first bill number is the invoice prefix followed by 1000.
    EXPECT_EQ(bill.billNo, InvoiceConfigs::getInvoicePrefix() + "1000");
    // Completing the order marks it completed but leaves isSettled false.
    EXPECT_EQ(TableOrderDB::getOrder(takeaway.id)->isSettled, false);
    EXPECT_EQ(currentSnack(window.get()), "Order marked as Delivered & Sale Created");
    EXPECT_TRUE(tab->shownOrders().empty());
}

TEST_F(ActiveOrdersTest, DriverCanBeAssignedAndChanged) {
    wait(DB::staffs().put("d1", staffMap("d1", "karim", "delivery_person")));
    wait(DB::staffs().put("d2", staffMap("d2", "yusuf", "delivery_person")));
    TableOrder delivery = order("1700000000123", OrderType::delivery, 5);
    // The stored driver id matches no staff, so the button offers "Assign Driver" and no row is
    // marked current.
    delivery.deliveryPersonId = "removed-staff";
    wait(TableOrderDB::saveOrder(delivery));
    ActiveOrdersTab *tab = showTab();
    EXPECT_EQ(cardButton(tab, 0, "driverButton")->text(), "Assign Driver");

    click(cardButton(tab, 0, "driverButton"));
    settle();
    auto *dialog = window->findChild<OverlayDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(visibleTexts(dialog).contains("Assign Driver"));
    QList<TapFrame *> rows = dialog->findChildren<TapFrame *>("driverRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->property("current").toBool());
    // Row 1 is d2 (yusuf). The write is asynchronous, hence the wait for the stored id.
    click(rows[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return TableOrderDB::getOrder(delivery.id)->deliveryPersonId == "d2"; }, 3000));
    settle();
    EXPECT_EQ(currentSnack(window.get()), "Driver Assigned Successfully");
    EXPECT_EQ(cardButton(tab, 0, "driverButton")->text(), "yusuf");

    click(cardButton(tab, 0, "driverButton"));
    settle();
    // A second dialog is opened; the last visible one is taken, as the first may still exist
    // hidden.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
        if (d->isVisible()) dialog = d;
    rows = dialog->findChildren<TapFrame *>("driverRow");
    ASSERT_EQ(rows.size(), 2);
    // The row of the driver now assigned is marked with the current property.
    EXPECT_TRUE(rows[1]->property("current").toBool());
    // Cancel must leave the assigned driver unchanged.
    click(buttonNamed(dialog, "Cancel"));
    settle();
    EXPECT_EQ(TableOrderDB::getOrder(delivery.id)->deliveryPersonId, "d2");
}

TEST_F(ActiveOrdersTest, AnUnreadableStaffBoxIsSaidOnTheCardAndInTheDriverList) {
    // The staff entry is a plain string rather than a staff map, so reading the staff fails.
    wait(DB::staffs().put("d1", Value("not a staff member")));
    TableOrder delivery = order("1700000000123", OrderType::delivery, 5);
    delivery.deliveryPersonId = "d1";
    wait(TableOrderDB::saveOrder(delivery));
    ActiveOrdersTab *tab = showTab();
    const auto staffFailure = [](const QStringList &texts) {
        for (const QString &t : texts)
            if (t.startsWith("Could not read the staff: ")) return true;
        return false;
    };
    EXPECT_TRUE(staffFailure(visibleTexts(tab->card(0))));

    click(cardButton(tab, 0, "driverButton"));
    settle();
    auto *dialog = window->findChild<OverlayDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The failure is shown in the dialog's load-state view instead of the "no drivers" text, and
    // no rows are built.
    auto *state = dialog->findChild<LoadStateView *>();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isFailure());
    EXPECT_TRUE(staffFailure(visibleTexts(dialog)));
    EXPECT_FALSE(visibleTexts(dialog).contains("No available drivers found."));
    EXPECT_TRUE(dialog->findChildren<TapFrame *>("driverRow").isEmpty());
}

// One order with a line-level discount of 2.0 and an order-level discount of 3.0. The three cases
// test the customer section with a name only, a phone only, and neither.
TEST_F(ActiveOrdersTest, DetailsShowCustomerLinesAndDiscount) {
    TableOrder o = order("1700000000123", OrderType::takeaway, 5);
    BillItemModel discounted = cartLine("tea", 10.0, 0.5, 2);
    discounted.discount = 2.0;
    o.items = {discounted, cartLine("rice", 4.0, 0.2, 1.5)};
    o.discountAmount = 3.0;
    struct Case {
        std::optional<QString> name, phone;
        bool customerSection;
    };
    for (const Case &c : std::vector<Case>{{QStringLiteral("Omar"), QString(), true},
                                           {QString(), QStringLiteral("0509"), true},
                                           {QString(), QString(), false}}) {
        o.customerName = c.name;
        o.customerPhone = c.phone;
        // A fresh tab for each case. The dialog is closed at the end of each pass, so the next
        // case's dialog is the only one open.
        ActiveOrdersTab *tab = showTab();
        OverlayDialog *details = tab->showOrderDetails(o);
        settle();
        const QStringList texts = visibleTexts(details);
        EXPECT_TRUE(texts.contains("Order #0123"));
        EXPECT_EQ(texts.contains("Customer Details"), c.customerSection) << texts.join("|").toStdString();
        // Quantities are shown with an x suffix, including fractional ones such as 1.5.
        EXPECT_TRUE(texts.contains("2x"));
        EXPECT_TRUE(texts.contains("1.5x"));
        EXPECT_TRUE(texts.contains("Discount: 2.0")) << "only the discounted line says so";
        EXPECT_EQ(texts.filter("Discount: ").size(), 1);
        // The order-level discount is a plain "Discount" row, apart from the per-line "Discount: "
        // text.
        EXPECT_TRUE(texts.contains("Discount"));
        EXPECT_TRUE(texts.contains("Total Amount"));
        click(details->findChild<QPushButton *>("closeButton"));
        settle();
    }
}

} // namespace

namespace {

class ActiveOrdersFailureTest : public ActiveOrdersTest {
protected:
    // Every snack message is recorded in shown. A driver and a delivery order are stored before
    // the tab is shown, so that a test can close a box afterwards and make only the next write
    // fail.
    void SetUp() override {
        ActiveOrdersTest::SetUp();
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::shown, window.get(),
                         [this](const QString &message) { shown.push_back(message); });
        wait(DB::staffs().put("d1", staffMap("d1", "karim", "delivery_person")));
        wait(TableOrderDB::saveOrder(delivery));
        tab = showTab();
    }
    std::vector<QString> shown;
    // Initialised when the fixture is built, so it is ready before SetUp saves it.
    TableOrder delivery = order("1700000000123", OrderType::delivery, 5);
    ActiveOrdersTab *tab = nullptr;
};

TEST_F(ActiveOrdersFailureTest, FailedCompletionSaysWhyAndLeavesTheOrderOpen) {
    // Closing the bills box makes storing the sale fail.
    wait(DB::bills().close());
    OverlayDialog *confirm = tab->markAsDelivered(delivery);
    settle();
    click(confirm->findChild<QPushButton *>("confirmButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000));
    // The failure must keep the confirmation open for a retry and must not complete the order.
    EXPECT_EQ(shown.back(), "The till's data is not open: the sale was not stored. Restart the till and press Confirm again.");
    EXPECT_TRUE(confirm->isVisible()) << "the confirmation stays for another try";
    EXPECT_EQ(TableOrderDB::getOrder(delivery.id)->status, TableOrderStatus::active);
}

TEST_F(ActiveOrdersFailureTest, FailedDriverAssignmentSaysWhy) {
    // Closing the order box after the tab is shown makes the driver write fail.
    wait(DB::tableOrders().close());
    OverlayDialog *drivers = tab->assignDriver(delivery);
    settle();
    // value(0) gives null if no row was built, rather than indexing out of range.
    click(drivers->findChildren<TapFrame *>("driverRow").value(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000));
    EXPECT_EQ(shown.back(),
              "The till's data is not open: the driver was not assigned. Restart the till and choose the driver again.");
    EXPECT_TRUE(drivers->isVisible());
}

} // namespace

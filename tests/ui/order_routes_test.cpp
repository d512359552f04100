// The ways a cashier could bill one order twice: an order loaded into the counter and completed on
// its card before the counter pays or saves it, and a take-away at a table completed on its card.
#include <QPushButton>
#include <QTest>

#include "calculations/bill_calculation.h"
#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/default/billing_summary.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "controllers/order_lifecycle.h"
#include "db/bill_db.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "screens/billing/billing.h"
#include "screens/delivery/active_orders_tab.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Fixture for the double-billing routes. SetUp stores one product and records every snack message,
// storedOrder stores an order of that product, loadIntoCounter opens it in a Billing screen, and
// completeOnItsCard completes it from the Delivery screen and waits for its bill.
class OrderRoutesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Each message shown on the window's snack messenger is appended to messages, so a test
        // can wait for a text that arrives after the action that caused it returns.
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::shown,
                         [this](const QString &message) { messages << message; });
        Product p;
        p.id = "1";
        p.name = "Soup";
        p.price = 12.0;
        wait(ProductDB::saveProduct(p));
        // Kept so storedOrder builds its line from the stored product at 12.0.
        product = p;
    }

    TableOrder storedOrder(OrderType type, const QString &tableId) {
        TableOrder order;
        order.id = "1700000000000";
        order.tableId = tableId;
        order.orderType = type;
        // One line of the stored product, built from an empty cart; the total below is set by hand
        // to the product's 12.0.
        order.items = calculateBill({}, product, CartChange{});
        order.totalAmount = 12.0;
        // Delivery orders are stored with no table; every other type passes its tableId, so a
        // take-away with "T1" is stored against that table.
        wait(storeOrder(order, type == OrderType::delivery ? std::nullopt : std::optional<QString>(tableId)));
        return order;
    }

    // The order loaded into the default counter, as "Load Order" hands it over.
    DefaultLayout *loadIntoCounter(const TableOrder &order) {
        billing = new Billing(order, {});
        navigator->push(billing);
        settle();
        // This is null when the screen uses another layout; each test asserts it before using the
        // layout's buttons.
        return qobject_cast<DefaultLayout *>(billing->billingLayout());
    }

    // Completes the order on its card of the Delivery screen: "Mark as Delivered" or "Mark as Done", Confirm.
    void completeOnItsCard() {
        auto *tab = new ActiveOrdersTab(ActiveOrdersTab::HeldSales::hidden, window.get());
        tab->resize(900, 600);
        tab->show();
        settle();
        // Exactly one card must show, because card(0) is taken to be the stored order's.
        ASSERT_EQ(tab->shownOrders().size(), 1u);
        click(tab->card(0)->findChild<QPushButton *>("completeButton"));
        settle();
        OverlayDialog *confirmation = nullptr;
        // The loop keeps the last visible, unfinished dialog on the window, taken as the
        // confirmation that the complete button just opened.
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (d->isVisible() && !d->isFinished()) confirmation = d;
        ASSERT_NE(confirmation, nullptr);
        click(confirmation->findChild<QPushButton *>("confirmButton"));
        // Completing on the card writes the first bill. Waiting up to 3000 ms for it means the
        // later counts start from one.
        ASSERT_TRUE(QTest::qWaitFor([] { return BillDB::getAllBillsAsMap().valueOrThrow().size() == 1; }, 3000));
        settle();
        delete tab;
    }

    size_t bills() const { return BillDB::getAllBillsAsMap().valueOrThrow().size(); }

    Product product;
    Billing *billing = nullptr;
    QStringList messages;
};

// The counter still holds the order's line when the card completes it. Paying afterwards must
// empty the cart without adding a bill and must tell the cashier why.
TEST_F(OrderRoutesTest, ACounterPayingAnOrderCompletedOnItsCardBillsNothingAndEmptiesTheCart) {
    const TableOrder order = storedOrder(OrderType::delivery, "delivery");
    DefaultLayout *layout = loadIntoCounter(order);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(billing->items().size(), 1u);
    completeOnItsCard();

    click(layout->summary()->checkoutButton());
    settle();
    auto found = window->findChildren<CheckoutWidget *>();
    ASSERT_FALSE(found.isEmpty());
    found.back()->pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 3000)) << "its lines were billed already";
    settle();
    // Only the card's bill exists: the counter's payment added none.
    EXPECT_EQ(bills(), 1u);
    // Told after the card's own confirmation, which is still showing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.contains("This order was already completed"); }, 4000))
        << messages.join(" | ").toStdString();
    // The card's completion still stands after the counter's payment.
    EXPECT_EQ(TableOrderDB::getOrder(order.id)->status, TableOrderStatus::completed);
}

TEST_F(OrderRoutesTest, ACounterSavingAnOrderCompletedOnItsCardKeepsItCompleted) {
    const TableOrder order = storedOrder(OrderType::takeaway, "pickup");
    DefaultLayout *layout = loadIntoCounter(order);
    ASSERT_NE(layout, nullptr);
    completeOnItsCard();

    click(layout->summary()->saveOrderButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 3000));
    settle();
    // Told after the card's own confirmation, which is still showing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.contains("This order was already completed"); }, 4000))
        << messages.join(" | ").toStdString();
    const std::optional<TableOrder> stored = TableOrderDB::getOrder(order.id);
    // Saving from the counter after the card completed the order must not rewrite its status.
    EXPECT_EQ(stored->status, TableOrderStatus::completed) << "not written back as active, to be completed again";
    // The stored start time must equal the one first stored, so the counter wrote no fresh order
    // over it.
    EXPECT_EQ(stored->startTime, order.startTime);
    EXPECT_EQ(bills(), 1u);
}

TEST_F(OrderRoutesTest, ATakeAwayAtATableCompletedOnItsCardFreesTheTable) {
    RestaurantTable table;
    table.id = "T1";
    table.name = "Terrace";
    wait(TableDB::saveTable(table));
    const TableOrder order = storedOrder(OrderType::takeaway, "T1");
    // Storing a take-away against "T1" marks that table occupied, as a dine-in order would.
    ASSERT_EQ(TableDB::getTable("T1")->status, TableStatus::onDine);
    completeOnItsCard();

    // After completion the table must list no orders and be available again.
    const RestaurantTable after = *TableDB::getTable("T1");
    EXPECT_TRUE(after.activeOrderIds.isEmpty()) << "a paid order left on its table is paid again from there";
    EXPECT_EQ(after.status, TableStatus::available);
    EXPECT_EQ(bills(), 1u);
}

} // namespace

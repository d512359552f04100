/*
 * Checks how the cafeteria checkout area stores an order: a delivery order with a driver, an order
 * saved to a table, a loaded order saved again, and failures that must leave both the database and
 * the cart as they were. The fixture fixes the clock, so a new order's id equals kNow, and it
 * stores one table before every test; driver() adds one delivery user. Tests either wait on
 * processSave's result or poll isSaving through waitForSave, then settle before reading
 * TableOrderDB, TableDB and the snack messages.
 */
#include <QPushButton>
#include <QTest>

#include "cafeteria_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "constants/addons.h"
#include "db/app_user_db.h"
#include "db/dbs.h"
#include "db/table_db.h"
#include "db/table_order_db.h"

using namespace tillora;

namespace {

class CafeteriaSaveTest : public test::CafeteriaTest {
protected:
    void SetUp() override {
        CafeteriaTest::SetUp();
        // A fixed clock makes a new order's id predictable: it equals kNow.
        clock = std::make_unique<ScopedFixedClock>(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        table.id = "1700000000001";
        table.name = "Terrace 4";
        table.sectionId = "s1";
        // The table is stored first, so saves can attach orders to it and tests can read its
        // status afterwards.
        wait(TableDB::saveTable(table));
    }

    // Stores one active user with the delivery_person role and reads it back by id, so the
    // delivery dialog has exactly one driver to offer.
    static AppUser driver() {
        kevra::Map m;
        m.insert("id", kevra::Value(QString("d1")));
        m.insert("username", kevra::Value(QString("sami")));
        m.insert("pin", kevra::Value(QString("1111")));
        m.insert("role", kevra::Value(QString("delivery_person")));
        m.insert("status", kevra::Value(QString("active")));
        wait(AppUserDB::addBulkMap({m}));
        return *AppUserDB::get(QString("d1"));
    }

    static CustomerModel guest() {
        return CustomerModel::create("Mira Holt", "0501234", "", "", "", CustomerType::individual, CustomerStatus::active);
    }

    // Fails the test if the checkout area is still saving after waitUntil's default 3000 ms.
    void waitForSave() { ASSERT_TRUE(waitUntil([&] { return !layout->checkoutArea()->isSaving(); })); }

    // Holds the fixed clock for the whole test.
    std::unique_ptr<ScopedFixedClock> clock;
    RestaurantTable table;
};

// The fixed clock's instant in milliseconds, as text; this is the id a new order gets.
const QString kNow = QString::number(QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toMSecsSinceEpoch());

TEST_F(CafeteriaSaveTest, DeliveryOrderWithADriverIsStoredForDeliveryAndNeverOnATable) {
    const AppUser sami = driver();
    makeLayout();
    layout->setCustomer(guest());
    layout->setOrderType(OrderType::delivery);
    // A table is chosen as well, to show that delivery ignores it.
    test::CafeteriaTest::setCart({line("Cappuccino", 10.0, 0.5, 2.0, {{"Oat milk", 1.5}})}, table);
    layout->applyKotNotes({QString("Ring twice"), 0.0, {}});

    // For delivery, Save opens the driver dialog instead of saving at once.
    QTest::mouseClick(layout->checkoutArea()->saveButton(), Qt::LeftButton);
    settle();
    auto *dialog = window->findChild<DeliveryCheckoutDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->drivers().size(), 1u);
    dialog->choose(0);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    waitForSave();
    settle();

    const std::optional<TableOrder> stored = TableOrderDB::getOrder(kNow);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->tableId, QString("delivery")); // the selected table is not used for a delivery
    EXPECT_EQ(stored->deliveryPersonId, QString("d1"));
    EXPECT_EQ(stored->orderType, OrderType::delivery);
    EXPECT_EQ(stored->status, TableOrderStatus::active);
    // Total (10 + 1.5) x 2 + 0.5 x 2 = 24, so options are part of the stored amount.
    EXPECT_EQ(stored->totalAmount, 24.0);
    EXPECT_EQ(stored->discountAmount, 0.0);
    EXPECT_EQ(stored->notes, "Ring twice");
    EXPECT_EQ(stored->customerName, QString("Mira Holt"));
    EXPECT_EQ(stored->customerPhone, QString("0501234"));
    EXPECT_FALSE(stored->isSettled);
    ASSERT_EQ(stored->items.size(), 1u);
    EXPECT_EQ(stored->items[0].kotOptions, (KotOptions{{"Oat milk", 1.5}}));
    // The chosen table gains no active order.
    EXPECT_TRUE(TableDB::getTable(table.id)->activeOrderIds.isEmpty());

    EXPECT_EQ(messages, QStringList{"Order saved successfully"});
    EXPECT_TRUE(cart.items.empty());
    // The sale left the counter; the cashier's choices stay for the next one.
    EXPECT_EQ(layout->orderType(), OrderType::delivery);
    EXPECT_EQ(layout->customer()->fullName, "Mira Holt");
    EXPECT_EQ(layout->notes(), "Ring twice");
    // The driver dialog is either gone or hidden once the save is done.
    EXPECT_TRUE(window->findChildren<DeliveryCheckoutDialog *>().isEmpty() ||
                !window->findChild<DeliveryCheckoutDialog *>()->isVisible());
}

TEST_F(CafeteriaSaveTest, ClosingTheDriverDialogWithoutChoosingSavesNothing) {
    driver();
    makeLayout();
    layout->setOrderType(OrderType::delivery);
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0)});
    // saveOrder is called directly; it still opens the driver dialog first.
    layout->checkoutArea()->saveOrder();
    settle();
    auto *dialog = window->findChild<DeliveryCheckoutDialog *>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    // Cancelling stores nothing and keeps the line in the cart.
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty());
    EXPECT_EQ(cart.items.size(), 1u);
}

TEST_F(CafeteriaSaveTest, OrderSavedToATableOccupiesIt) {
    activate(addon_ids::tables);
    makeLayout();
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0)}, table);
    ASSERT_TRUE(layout->checkoutArea()->saveButton()->isEnabled());
    QTest::mouseClick(layout->checkoutArea()->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(layout->checkoutArea()->saveButton()->isEnabled()); // while the save runs
    // A second click queued behind the first does nothing.
    QTest::mouseClick(layout->checkoutArea()->saveButton(), Qt::LeftButton);
    // The clock moves 5 ms forward before the call, so a second order would get a different id;
    // one stored order proves the call was ignored while the save ran.
    Clock::setFixed(Clock::now().addMSecs(5));
    layout->checkoutArea()->saveOrder();
    waitForSave();
    settle();

    ASSERT_EQ(TableOrderDB::getAllOrders().valueOrThrow().size(), 1u);
    const TableOrder stored = TableOrderDB::getAllOrders().valueOrThrow()[0];
    EXPECT_EQ(stored.id, kNow);
    EXPECT_EQ(stored.tableId, table.id);
    EXPECT_EQ(stored.deliveryPersonId, std::nullopt);
    const RestaurantTable after = *TableDB::getTable(table.id);
    // The table becomes onDine and lists the new order as its only active one.
    EXPECT_EQ(after.status, TableStatus::onDine);
    EXPECT_EQ(after.activeOrderIds, QStringList{kNow});
    EXPECT_EQ(messages, QStringList{"Order saved to Terrace 4"});
    EXPECT_TRUE(cart.items.empty());
    // A save to a table clears both the items and the selected table.
    EXPECT_FALSE(cart.selectedTable.has_value());
}

TEST_F(CafeteriaSaveTest, LoadedOrderSavedAgainKeepsItsIdAndItsOrderType) {
    activate(addon_ids::tables);
    TableOrder loaded;
    loaded.id = "1600000000000";
    loaded.tableId = table.id;
    loaded.startTime = 1600000000000;
    loaded.orderType = OrderType::takeaway;
    loaded.items = {line("Tea", 3.0, 0.0, 1.0)};
    wait(TableOrderDB::saveOrder(loaded));
    // The order is already listed on the table, as a saved table order would be.
    wait(TableDB::addOrderToTable(table.id, loaded.id));
    makeLayout();

    // Passing the loaded id makes this a re-save of that order rather than a new one.
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0), line("Scone", 4.0, 0.0, 2.0)}, *TableDB::getTable(table.id),
                                 loaded.id);
    EXPECT_EQ(layout->orderType(), OrderType::takeaway); // the loaded order's type comes back
    // No driver is given; the save's result is awaited directly.
    wait(layout->checkoutArea()->processSave(std::nullopt));
    settle();

    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].id, loaded.id);
    EXPECT_EQ(orders[0].items.size(), 2u);
    // Total 3 x 1 + 4 x 2 = 11, stored under the original id.
    EXPECT_EQ(orders[0].totalAmount, 11.0);
    // The table still lists the order once, not twice.
    EXPECT_EQ(TableDB::getTable(table.id)->activeOrderIds, QStringList{loaded.id});
    EXPECT_EQ(messages, QStringList{"Order saved to Terrace 4"});
}

TEST_F(CafeteriaSaveTest, LoadedOrderSavedAgainKeepsItsCustomerUnlessAnotherIsChosen) {
    activate(addon_ids::tables);
    struct Case {
        const char *what;
        std::optional<CustomerModel> chosen;
        QString name, phone;
    };
    const std::vector<Case> cases = {
        {"no customer chosen", std::nullopt, "Rana Aziz", "0507654"},
        {"another customer chosen", guest(), "Mira Holt", "0501234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TableOrder loaded;
        loaded.id = "1600000000000";
        loaded.tableId = table.id;
        loaded.customerName = "Rana Aziz";
        loaded.customerPhone = "0507654";
        loaded.items = {line("Tea", 3.0, 0.0, 1.0)};
        // Each case overwrites the same stored order, so both start with its original customer.
        wait(TableOrderDB::saveOrder(loaded));
        makeLayout();
        // Only the second case chooses a customer, and that choice replaces the stored one.
        if (c.chosen) layout->setCustomer(c.chosen);
        test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 2.0)}, *TableDB::getTable(table.id), loaded.id);
        wait(layout->checkoutArea()->processSave(std::nullopt));
        settle();
        const std::optional<TableOrder> saved = TableOrderDB::getOrder(loaded.id);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->customerName, c.name);
        EXPECT_EQ(saved->customerPhone, c.phone);
    }
}

TEST_F(CafeteriaSaveTest, ATableThatCannotTakeTheOrderStoresNothingAndKeepsTheCart) {
    activate(addon_ids::tables);
    makeLayout();
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0)}, table);
    // The table record becomes unreadable after it was chosen.
    kevra::Map broken;
    // A name stored as an integer leaves the table record unreadable.
    broken.insert("name", kevra::Value(int64_t(4)));
    wait(DB::tables().put(table.id, broken));
    wait(layout->checkoutArea()->processSave(std::nullopt));
    settle();

    // An order stored but listed nowhere could not be found again: the order and its table are one write.
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty());
    EXPECT_EQ(cart.items.size(), 1u) << "kept, so the cashier can try again";
    ASSERT_EQ(messages.size(), 1);
    // The snack ends by saying the order was not stored.
    EXPECT_TRUE(messages[0].endsWith("the order was not stored.")) << messages[0].toStdString();
    // The saving flag is cleared, so Save works again.
    EXPECT_FALSE(layout->checkoutArea()->isSaving());
}

TEST_F(CafeteriaSaveTest, PrintAndSaveWithoutAPrinterStillSavesTheOrder) {
    const AppUser sami = driver();
    makeLayout();
    layout->setOrderType(OrderType::delivery);
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0)});
    // The second argument asks for a print along with the save.
    wait(layout->checkoutArea()->processSave(sami, true));
    settle();
    ASSERT_TRUE(TableOrderDB::getOrder(kNow).has_value());
    EXPECT_TRUE(cart.items.empty());
    ASSERT_FALSE(messages.isEmpty());
    // The printer warning is shown first and does not stop the save.
    EXPECT_EQ(messages[0], "No printer configured");
    EXPECT_EQ(SnackMessenger::of(window.get())->pendingCount(), 1); // "Order saved successfully" comes next
}

} // namespace

/*
 * Runs the sale controller functions against the real stores with the clock pinned. The tests
 * cover how orderFromCart and keepLoadedCustomer turn a cart into an order, how storeOrder lists
 * an order at one table at a time, and how storeSale and completeOrder draw bill numbers and
 * settle orders. They also check that every write on an already completed order is refused. Writes
 * are awaited either with wait, which hands back the stored value, or with outcome, which pumps
 * the event loop and gives back the failure text or nullopt.
 */
#include <QTest>

#include "checkout_test_support.h"
#include "controllers/sale_operations.h"
#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "utils/future_failure.h"

using namespace tillora;
using namespace tillora::test;

namespace {

class SaleOperationsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Pins Clock::now for the whole test, so ids and start times derived from it can be
        // compared with clockMs.
        clock = std::make_unique<ScopedFixedClock>(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
    }
    static qint64 clockMs() { return Clock::now().toMSecsSinceEpoch(); }
    // Builds a cash, in-shop bill whose paid and tendered amounts match. The billNo passed in is
    // shown by the tests below to be replaced by a drawn number when the sale is stored.
    static BillModel bill(const QString &billNo) {
        return BillModel::create({.billNo = billNo,
                                  .cashierId = std::nullopt,
                                  .customerId = std::nullopt,
                                  .customerName = std::nullopt,
                                  .deliveryPersonId = std::nullopt,
                                  .deliveryType = DeliveryType::inShop,
                                  .discountOverall = 0.0,
                                  .items = {cartLine("tea", 10.0, 0.5, 2)},
                                  .paidAmount = 21.0,
                                  .paymentMethod = PaymentMethod::cash,
                                  .tenderAmount = 21.0});
    }
    // Blocks until the future finishes by running this thread's event loop and waiting for new
    // events, so nothing spins idle. It returns failureOf(f), which the tests treat as nullopt on
    // success.
    template <typename T>
    static std::optional<QString> outcome(QFuture<T> f) {
        // The writes complete on this thread's event loop.
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return failureOf(f);
    }
    // Lists every stored bill by reading the whole map, so counts taken here cover all sales the
    // test has stored.
    std::vector<BillModel> bills() const { return BillDB::getAllBillsAsMap().valueOrThrow().values(); }

    // Held as a member so the pinned time lasts until the fixture is destroyed.
    std::unique_ptr<ScopedFixedClock> clock;
};

// Two orders built in the same pinned millisecond must still get distinct ids. The first id is the
// millisecond itself, and both must survive as separate records.
TEST_F(SaleOperationsTest, TwoOrdersInOneMillisecondKeepTwoRecords) {
    const CartOrder cart{.tableId = QStringLiteral("pickup"), .items = {cartLine("tea", 2.0, 0.1)}};
    const TableOrder first = orderFromCart(cart);
    const TableOrder second = orderFromCart(cart);
    EXPECT_EQ(first.id, QString::number(clockMs())) << "the first id is the pinned moment";
    EXPECT_NE(first.id, second.id);
    wait(storeOrder(first));
    wait(storeOrder(second));
    EXPECT_EQ(TableOrderDB::getAllOrders().valueOrThrow().size(), 2u);
}

// keepLoadedCustomer must run before orderFromCart so that a cart naming a stored order, but no
// customer, inherits that order's customer.
TEST_F(SaleOperationsTest, OrderFromCartTakesTheChosenOrTheLoadedCustomer) {
    TableOrder loaded;
    loaded.id = "1600000000000";
    loaded.customerName = "Rana Aziz";
    loaded.customerPhone = "0507654";
    wait(TableOrderDB::saveOrder(loaded));
    CustomerModel chosen;
    chosen.fullName = "Omar";
    chosen.phone = "0509";
    struct Case {
        const char *what;
        std::optional<QString> id;
        std::optional<CustomerModel> customer;
        QString name, phone;
    };
    // An id that matches no stored order behaves like a new order with no customer, giving empty
    // name and phone rather than a failure.
    const std::vector<Case> cases = {
        {"a new order without a customer", std::nullopt, std::nullopt, "", ""},
        {"a new order with a customer", std::nullopt, chosen, "Omar", "0509"},
        {"a loaded order without a customer keeps its own", loaded.id, std::nullopt, "Rana Aziz", "0507654"},
        {"a loaded order with another customer takes it", loaded.id, chosen, "Omar", "0509"},
        {"an id no order has", QStringLiteral("1500000000000"), std::nullopt, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CartOrder cart{.id = c.id, .customer = c.customer};
        keepLoadedCustomer(cart);
        const TableOrder order = orderFromCart(cart);
        EXPECT_EQ(order.customerName, c.name);
        EXPECT_EQ(order.customerPhone, c.phone);
        // A loaded order keeps its id and starts now; a new one starts at its id.
        EXPECT_EQ(order.id, c.id.value_or(QString::number(order.startTime)));
        // Only a loaded order is checked against the pinned moment; a new order's start time is
        // already tied to its id above.
        if (c.id) {
            EXPECT_EQ(order.startTime, clockMs());
        }
    }
}

TEST_F(SaleOperationsTest, AnUnreadableLoadedOrderIsNotSavedOverWithoutItsCustomer) {
    // Stores a plain integer under an order id, so the record exists but cannot be read as an
    // order.
    wait(DB::tableOrders().put("1600000000000", kevra::Value(int64_t(7)))); // not an order
    CartOrder cart{.id = QStringLiteral("1600000000000")};
    // keepLoadedCustomer must throw here rather than go on as if there were no customer, since the
    // later save would overwrite the stored record.
    EXPECT_ANY_THROW(keepLoadedCustomer(cart));
}

TEST_F(SaleOperationsTest, StoreOrderListsItAtItsTable) {
    RestaurantTable table;
    table.id = "T1";
    wait(TableDB::saveTable(table));
    const TableOrder order = orderFromCart({.tableId = "T1", .items = {cartLine("tea", 2.0, 0.1)}});
    // outcome returning nullopt means the write succeeded.
    EXPECT_EQ(outcome(storeOrder(order, QStringLiteral("T1"))), std::nullopt);
    EXPECT_EQ(TableDB::getTable("T1")->activeOrderIds, QStringList{order.id});
    EXPECT_EQ(TableDB::getTable("T1")->status, TableStatus::onDine);

    // Saved again at another table: listed there and no longer at the first.
    table.id = "T2";
    wait(TableDB::saveTable(table));
    EXPECT_EQ(outcome(storeOrder(order, QStringLiteral("T2"))), std::nullopt);
    EXPECT_TRUE(TableDB::getTable("T1")->activeOrderIds.isEmpty());
    EXPECT_EQ(TableDB::getTable("T1")->status, TableStatus::available);
    EXPECT_EQ(TableDB::getTable("T2")->activeOrderIds, QStringList{order.id});
}

TEST_F(SaleOperationsTest, StoreSaleSettlesTheOrderItCameFrom) {
    RestaurantTable table;
    table.id = "T1";
    wait(TableDB::saveTable(table));
    TableOrder loaded = orderFromCart({.tableId = "T1", .items = {cartLine("tea", 10.0, 0.5, 2)}});
    wait(storeOrder(loaded, QStringLiteral("T1")));

    // A loaded order: closed and off its table.
    StoredSale sale = wait(storeSale({.bill = bill(""), .settlement = Settlement::closeOrder, .orderId = loaded.id}));
    EXPECT_EQ(sale.bill.billNo, InvoiceConfigs::getInvoicePrefix() + "1000") << "the number is drawn as it is stored";
    EXPECT_EQ(TableOrderDB::getOrder(loaded.id)->status, TableOrderStatus::completed);
    EXPECT_TRUE(TableDB::getTable("T1")->activeOrderIds.isEmpty());

    // A sale at a table without an order: a completed order as the table's history, with a new id.
    CustomerModel customer;
    customer.fullName = "Omar";
    customer.phone = "0509";
    // With tableHistory and no orderId, the sale creates a fresh completed order that records the
    // table, customer and total.
    sale = wait(storeSale({.bill = bill("2"), .settlement = Settlement::tableHistory, .table = table,
                           .customer = customer, .total = 21.0}));
    std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 2u);
    // The order of getAllOrders is not relied on, so the history order is whichever of the two is
    // not the loaded one.
    const TableOrder &history = orders[0].id == loaded.id ? orders[1] : orders[0];
    EXPECT_NE(history.id, loaded.id);
    EXPECT_EQ(history.status, TableOrderStatus::completed);
    EXPECT_EQ(history.tableId, "T1");
    EXPECT_EQ(history.customerName, "Omar");
    EXPECT_EQ(history.totalAmount, 21.0);

    // An active order completed from elsewhere.
    TableOrder active = orderFromCart({.tableId = "delivery", .orderType = OrderType::delivery});
    wait(storeOrder(active));
    sale = wait(completeOrder(active.id));
    EXPECT_EQ(TableOrderDB::getOrder(active.id)->status, TableOrderStatus::completed);
    EXPECT_EQ(bills().size(), 3u);
    QStringList numbers;
    for (const BillModel &b : bills()) numbers << b.billNo;
    numbers.sort();
    const QString prefix = InvoiceConfigs::getInvoicePrefix();
    // Three sales give three consecutive numbers, prefix+1000 to prefix+1002, even though the
    // second was passed "2" as its billNo.
    EXPECT_EQ(numbers, (QStringList{prefix + "1000", prefix + "1001", prefix + "1002"}));
}

TEST_F(SaleOperationsTest, AnOrderNoLongerActiveIsRefusedWithNothingStored) {
    RestaurantTable table;
    table.id = "T1";
    wait(TableDB::saveTable(table));
    TableOrder order = orderFromCart({.tableId = "T1", .items = {cartLine("tea", 10.0, 0.5, 2)}});
    wait(storeOrder(order, QStringLiteral("T1")));
    wait(completeOrder(order.id));
    ASSERT_EQ(bills().size(), 1u);
    EXPECT_TRUE(TableDB::getTable("T1")->activeOrderIds.isEmpty()) << "an order that ends leaves its table";
    // The counter is read before the refused calls so that each case can prove it drew no number.
    const kevra::Value counter = DB::main().get(InvoiceConfigs::kCounterKey);

    struct Case {
        const char *what;
        std::function<QFuture<void>()> run;
    };
    // Covers every entry point that writes to an order. Each is wrapped as QFuture<void> so one
    // loop can check them all the same way.
    const std::vector<Case> cases = {
        {"paid again at the counter",
         [&] { return QFuture<void>(storeSale({.bill = bill(""), .settlement = Settlement::closeOrder, .orderId = order.id})); }},
        {"completed again", [&] { return QFuture<void>(completeOrder(order.id)); }},
        {"saved again as active", [&] { return storeOrder(order, QStringLiteral("T1")); }},
        {"closed at its table", [&] { return closeOrder(QStringLiteral("T1"), order.id); }},
        {"given a driver", [&] { return assignDriver(order.id, QStringLiteral("driver")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFuture<void> f = c.run();
        // Each refusal must fail with the no-longer-active kind and that exact text, and must
        // leave the bill count, the order status, the table list and the invoice counter as they
        // were.
        EXPECT_NE(outcome(f), std::nullopt);
        EXPECT_TRUE(failedAsNoLongerActive(f));
        EXPECT_EQ(*failureOf(f), "This order was already completed");
        EXPECT_EQ(bills().size(), 1u);
        EXPECT_EQ(TableOrderDB::getOrder(order.id)->status, TableOrderStatus::completed);
        EXPECT_TRUE(TableDB::getTable("T1")->activeOrderIds.isEmpty());
        EXPECT_EQ(DB::main().get(InvoiceConfigs::kCounterKey), counter) << "no number is used up";
    }
}

} // namespace

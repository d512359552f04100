/*
 * Tests the counter's sale functions as plain calls, with no screen. A CounterSale and a Payment
 * go through validation first and then become a SaleRequest that carries the bill and its
 * settlement. From the same sale come the held and saved CartOrders and the receipts for a stored
 * bill and for a saved order. The fixture stores one cashier and lists that id under
 * licenseStaffs, and every bill and receipt is expected to carry that cashier's id and name. The
 * fixed cart totals 25, so each expected amount can be worked out by hand from the discount.
 */
#include "checkout_test_support.h"
#include "controllers/counter_sale.h"
#include "db/app_user_db.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// A cart of 20 + 1 tax and 4 without tax: 25 before any discount.
std::vector<BillItemModel> cart() { return {cartLine("tea", 10.0, 0.5, 2), cartLine("cake", 4.0, 0.0)}; }

// The customer has only a name and a phone. Bills built with this customer are expected to carry
// the name "Mina Doe" and the customer's generated id.
CustomerModel mina() {
    return CustomerModel::create("Mina Doe", "0501", "", "", "", CustomerType::individual, CustomerStatus::active);
}

RestaurantTable table(const QString &id) {
    RestaurantTable t;
    t.id = id;
    t.name = QStringLiteral("Table ") + id;
    return t;
}

// The driver's id d1 becomes the saved order's deliveryPersonId, and the username Sam becomes the
// order receipt's deliveryBy.
AppUser driver() {
    AppUser d;
    d.id = QStringLiteral("d1");
    d.username = QStringLiteral("Sam");
    return d;
}

class CounterSaleTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The staff member s1 is stored before its id is listed under licenseStaffs. The sale
        // functions are expected to find the cashier as id s1 and name Rana.
        wait(AppUserDB::addBulkMap({staffMap("s1", "Rana", "cashier")}));
        wait(DB::main().put("licenseStaffs", kevra::Value("s1")));
    }
};

} // namespace

// One sale through every product of the counter: the bill with its payment rule, the order held or
// saved from it and the receipts, for carts across payment status, method, order type, customer,
// discount, table and loaded order.
TEST_F(CounterSaleTest, EverySaleMakesItsBillOrdersAndReceipts) {
    // The fields up to orderId are the sale's inputs, and the rest are the expected results. For
    // example, a paid sale with received 30 expects paidAmount 25 (the total) and tender 30, while
    // an unpaid one expects 0 for both.
    struct Case {
        const char *what;
        PaymentStatus status;
        PaymentMethod method;
        QString received, paid;
        std::optional<OrderType> type;
        bool customer;
        double discount;
        std::optional<QString> tableId, orderId;
        // the bill
        double paidAmount, tender, billDiscount;
        DeliveryType delivery;
        Settlement settlement;
        // "Hold" and "Save Order" (with a driver for deliveries)
        QString heldTable, savedTable;
        std::optional<QString> listedOn;
        double savedTotal, savedDiscount;
        // the receipts
        OrderType receiptType;
        double receiptTotal;
        QString method_;
    };
    const QString t3 = QStringLiteral("T3");
    const QString loaded = QStringLiteral("1700000000000");
    // Worked totals: with discount 5 the bill, the held order and the receipt all come to 25 - 5 =
    // 20. With discount 100 the discount is cut to 25, so the totals are 0. For the partial case,
    // paid 10 becomes paidAmount 10 and received 25 becomes the tender.
    const std::vector<Case> cases = {
        {"paid in cash, nothing chosen", PaymentStatus::paid, PaymentMethod::cash, "30", "", std::nullopt, false, 0,
         std::nullopt, std::nullopt, 25, 30, 0, DeliveryType::inShop, Settlement::none, "", "pickup", std::nullopt,
         25, 0, OrderType::dineIn, 25, "cash"},
        {"unpaid by card, takeaway with a customer and a discount", PaymentStatus::unpaid, PaymentMethod::card, "",
         "", OrderType::takeaway, true, 5, std::nullopt, std::nullopt, 0, 0, 5, DeliveryType::pickup,
         Settlement::none, "", "pickup", std::nullopt, 20, 5, OrderType::takeaway, 20, "card"},
        {"partly paid online, a delivery", PaymentStatus::partial, PaymentMethod::online, "25", "10",
         OrderType::delivery, true, 0, std::nullopt, std::nullopt, 10, 25, 0, DeliveryType::delivery,
         Settlement::none, "", "delivery", std::nullopt, 25, 0, OrderType::delivery, 25, "online"},
        {"a discount above the bill is cut to it", PaymentStatus::paid, PaymentMethod::other, "0", "",
         OrderType::dineIn, false, 100, std::nullopt, std::nullopt, 0, 0, 25, DeliveryType::inShop, Settlement::none,
         "", "pickup", std::nullopt, 0, 25, OrderType::dineIn, 0, "other"},
        {"a sale at a table keeps the table's history", PaymentStatus::paid, PaymentMethod::cash, "25", "",
         OrderType::dineIn, true, 0, t3, std::nullopt, 25, 25, 0, DeliveryType::inShop, Settlement::tableHistory, t3,
         t3, t3, 25, 0, OrderType::dineIn, 25, "cash"},
        {"a loaded order is closed by its bill", PaymentStatus::paid, PaymentMethod::card, "", "",
         OrderType::takeaway, false, 2, t3, loaded, 23, 0, 2, DeliveryType::pickup, Settlement::closeOrder, t3, t3, t3,
         23, 2, OrderType::takeaway, 23, "card"},
        {"a delivery never holds its table", PaymentStatus::unpaid, PaymentMethod::cash, "", "", OrderType::delivery,
         false, 0, t3, std::nullopt, 0, 0, 0, DeliveryType::delivery, Settlement::tableHistory, t3, "delivery",
         std::nullopt, 25, 0, OrderType::delivery, 25, "cash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same cart and notes, so only the chosen inputs change the results.
        CounterSale sale{.items = cart(), .discountAmount = c.discount, .notes = QStringLiteral("no onions")};
        sale.orderId = c.orderId;
        sale.selectedOrderType = c.type;
        if (c.customer) sale.selectedCustomer = mina();
        if (c.tableId) sale.selectedTable = table(*c.tableId);
        const Payment payment{.method = c.method, .status = c.status, .received = c.received, .paidAmount = c.paid};
        // Every case is a payment that must pass validation. Because ASSERT returns from the whole
        // test, the first refused case stops the loop.
        ASSERT_FALSE(paymentRefusal(sale, payment));

        const SaleRequest request = saleRequest(sale, payment);
        const BillModel &bill = request.bill;
        EXPECT_EQ(bill.paidAmount, c.paidAmount);
        EXPECT_EQ(bill.tenderAmount, c.tender);
        EXPECT_EQ(bill.discountOverall, c.billDiscount);
        EXPECT_EQ(bill.deliveryType, c.delivery);
        EXPECT_EQ(bill.paymentMethod, c.method);
        EXPECT_EQ(bill.cashierId, std::optional<QString>("s1"));
        EXPECT_EQ(bill.customerName, c.customer ? std::optional<QString>("Mina Doe") : std::nullopt);
        EXPECT_EQ(bill.customerId, c.customer ? std::optional<QString>(sale.selectedCustomer->id) : std::nullopt);
        EXPECT_EQ(bill.notes, "no onions");
        EXPECT_EQ(bill.items.size(), 2u);
        EXPECT_TRUE(bill.billNo.isEmpty()) << "the number is drawn when the bill is stored";
        EXPECT_EQ(request.settlement, c.settlement);
        // The order id is checked only when the bill closes a loaded order. The table and total
        // are checked only when the sale goes to a table's history, for example table T3 with a
        // total of 25.
        if (c.settlement == Settlement::closeOrder) {
            EXPECT_EQ(request.orderId, c.orderId);
        }
        if (c.settlement == Settlement::tableHistory) {
            EXPECT_EQ(request.table->id, *c.tableId);
            EXPECT_EQ(request.total, c.receiptTotal);
        }

        const CartOrder held = heldOrder(sale);
        EXPECT_EQ(held.id, c.orderId);
        EXPECT_EQ(held.tableId, c.heldTable);
        // The held order's total is the discounted total while its discountAmount stays 0. With
        // discount 5, for example, the total is 20 and the discount is 0.
        EXPECT_EQ(held.orderType, OrderType::dineIn) << "a held sale is always dine-in";
        EXPECT_EQ(held.totalAmount, c.receiptTotal);
        EXPECT_EQ(held.discountAmount, 0.0);

        const CartOrder saved = savedOrder(sale, driver());
        EXPECT_EQ(saved.id, c.orderId);
        EXPECT_EQ(saved.tableId, c.savedTable);
        // In these cases savedOrderTable gives the table id only for a non-delivery sale at a
        // table. A delivery at T3 gives nullopt, and its saved tableId is "delivery".
        EXPECT_EQ(savedOrderTable(sale), c.listedOn);
        // With no order type chosen, the saved order falls back to dine-in, as does the receipt
        // type in the first case.
        EXPECT_EQ(saved.orderType, c.type.value_or(OrderType::dineIn));
        EXPECT_EQ(saved.totalAmount, c.savedTotal);
        EXPECT_EQ(saved.discountAmount, c.savedDiscount);
        EXPECT_EQ(saved.deliveryPersonId, std::optional<QString>("d1"));
        EXPECT_EQ(saved.notes, "no onions");
        EXPECT_EQ(saved.customer.has_value(), c.customer);

        // The number is set on a copy, as storing would set it, to show that the sale receipt
        // carries the stored bill's number.
        BillModel stored = bill;
        stored.billNo = QStringLiteral("INV-7");
        const ReceiptRequest sold = saleReceipt(sale, stored);
        EXPECT_EQ(sold.billNo, "INV-7");
        EXPECT_EQ(sold.cashierName, std::optional<QString>("Rana"));
        EXPECT_EQ(sold.customerName, c.customer ? std::optional<QString>("Mina Doe") : std::nullopt);
        EXPECT_FALSE(sold.deliveryBy);
        EXPECT_EQ(sold.orderType, c.receiptType);
        // The subtotal is 10 * 2 + 4 = 24 and the tax is 1 in every case. The discount is reported
        // separately and never taken out of the subtotal.
        EXPECT_EQ(sold.subtotal, 24.0);
        EXPECT_EQ(sold.tax, 1.0);
        EXPECT_EQ(sold.discount, c.billDiscount);
        EXPECT_EQ(sold.total, c.receiptTotal);
        EXPECT_EQ(sold.paymentMethod, std::optional<QString>(c.method_));
        EXPECT_FALSE(sold.duplicate);

        // This receipt takes its number straight from the argument. Its total and discount follow
        // the saved order, not the bill.
        const ReceiptRequest order = savedOrderReceipt(sale, QStringLiteral("1712"), driver());
        EXPECT_EQ(order.billNo, "1712");
        EXPECT_EQ(order.cashierName, std::optional<QString>("Rana"));
        EXPECT_EQ(order.deliveryBy, std::optional<QString>("Sam"));
        EXPECT_EQ(order.total, c.savedTotal);
        EXPECT_EQ(order.discount, c.savedDiscount);
        EXPECT_FALSE(order.paymentMethod) << "a saved order is not paid yet";
    }
}

TEST_F(CounterSaleTest, PaymentsThatCannotBeStoredAreRefusedWithTheirReason) {
    struct Case {
        const char *what;
        std::vector<BillItemModel> items;
        PaymentStatus status;
        QString received, paid;
        std::optional<QString> refusal;
    };
    // Worked refusals: a partial payment of 25 equals the whole total, so it is refused, and 4.755
    // has three decimals. A quantity of 0.0005 is below the 0.001 floor. Text that is no number is
    // accepted as 0.
    const std::vector<Case> cases = {
        {"a negative amount received", cart(), PaymentStatus::paid, "-5", "", "Received must be at least 0"},
        {"a negative partial payment", cart(), PaymentStatus::partial, "25", "-1", "Paid Amount must be at least 0"},
        {"cents below a cent", cart(), PaymentStatus::paid, "4.755", "", "Received must have at most 2 decimals"},
        {"a partial payment of nothing", cart(), PaymentStatus::partial, "", "0",
         "A partial payment must be more than 0"},
        {"a partial payment of the whole bill", cart(), PaymentStatus::partial, "", "25",
         "A partial payment must be less than the total of 25.00"},
        {"a line too small to sell", {cartLine("saffron", 100.0, 0.0, 0.0005)}, PaymentStatus::paid, "", "",
         "Quantity must be at least 0.001"},
        {"text that is no number counts as 0", cart(), PaymentStatus::unpaid, "abc", "", std::nullopt},
        {"the smallest quantity sells", {cartLine("saffron", 100.0, 0.0, 0.001)}, PaymentStatus::paid, "1", "",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The sale holds only items, and the payment leaves its method at the default, so only
        // status, amounts and quantities decide the outcome.
        const CounterSale sale{.items = c.items};
        EXPECT_EQ(paymentRefusal(sale, {.status = c.status, .received = c.received, .paidAmount = c.paid}), c.refusal);
    }
}

TEST_F(CounterSaleTest, ChangeIsWhatIsReceivedAboveTheTotal) {
    // With discount 0.25 the total is 24.75. Received 30 gives change 5.25 and 24.76 gives 0.01.
    // An amount at or below the total, negative, empty or not a number gives 0.
    const CounterSale sale{.items = cart(), .discountAmount = 0.25};
    const std::pair<QString, double> cases[] = {{"30", 5.25}, {"24.75", 0}, {"24.76", 0.01}, {"-5", 0}, {"", 0}, {"x", 0}};
    for (const auto &[received, change] : cases) {
        SCOPED_TRACE(received.toStdString());
        // EXPECT_NEAR is used because 24.76 - 24.75 in doubles is not exactly 0.01.
        EXPECT_NEAR(changeDue(sale, received), change, 1e-9);
    }
}

TEST_F(CounterSaleTest, ANewTableOrderIsEmptyWithoutACustomer) {
    const TableOrder order = newTableOrder(table("T9"));
    EXPECT_EQ(order.tableId, "T9");
    EXPECT_EQ(order.status, TableOrderStatus::active);
    EXPECT_EQ(order.orderType, OrderType::dineIn);
    EXPECT_TRUE(order.items.empty());
    EXPECT_FALSE(order.customerName);
    EXPECT_FALSE(order.customerPhone);
    // The order id is the start time written as a number string, so both come from one clock
    // reading.
    EXPECT_EQ(order.id, QString::number(order.startTime));
}

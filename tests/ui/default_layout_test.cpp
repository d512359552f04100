/*
 * Drives the default billing layout and its product list model through the screen's public calls
 * and simulated clicks, then checks what each widget shows and what the order and bill stores hold
 * afterwards. The fixture stores products and opens a Billing screen on the navigator. From that
 * screen it reaches the DefaultLayout, its cart rows and its summary section. Every fixture test
 * runs with exclusive tax, so VAT is added on top of each price. The CounterProductModel tests
 * stand alone on in-memory catalogue snapshots and cover paging, scrolling and the worker that
 * finishes long searches. Dialogs are looked up among the window's children after the click that
 * opens them.
 */
#include <iterator>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include "calculations/bill_calculation.h"
#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/quantity_dialog.h"
#include "components/billing_layouts/default/bill_items.h"
#include "components/billing_layouts/default/billing_products.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/currency.h"
#include "components/common/elided_label.h"
#include "components/common/snack_messenger.h"
#include "components/common/theme.h"
#include "components/widgets/barcode_listener.h"
#include "controllers/catalogue_snapshot.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/product_db.h"
#include "db/table_order_db.h"
#include "screens/billing/billing.h"

#include <QRegularExpression>

using namespace tillora;
using namespace tillora::test;

namespace {

// Saves a product and waits for the write, so a Billing opened afterwards finds it. The barcode is
// 880 followed by the id, so product 1 scans as 8801. The usage value feeds the product panel's
// most-ordered ranking.
Product stored(const QString &id, double price, double tax, int64_t usage = 0) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("Product ") + id;
    p.barcode = QStringLiteral("880") + id;
    p.price = price;
    p.weightUnit = QStringLiteral("kg");
    p.tax = tax;
    p.usageCount = usage;
    p.stock = 12;
    kevra::await(ProductDB::saveProduct(p));
    return p;
}

// Reads the formatted text a Currency widget shows, so assertions compare what the user sees, such
// as 10.50, and not the stored double.
QString amountOf(Currency *c) { return c->amountLabel()->text(); }

class DefaultLayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // With the exclusive method, a 5 percent product priced 10 shows 0.50 VAT and 10.50 total,
        // with the tax added on top of the price.
        wait(DB::main().put("branchTaxMethod", Value("exclusive")));
        wait(DB::main().put("licenseId", Value(int64_t(3))));
    }
    // Builds a fresh Billing with no held order and pushes it, then asserts that the screen picked
    // the default layout. settle lets queued loads finish before any check runs.
    void open() {
        billing = new Billing(std::nullopt, {});
        navigator->push(billing);
        layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
        ASSERT_NE(layout, nullptr);
        settle();
    }
    BillItems *items() const { return layout->billItems(); }
    BillingSummarySection *summary() const { return layout->summary(); }
    template <typename T>
    T *openDialog() const {
        // Returns the last matching child of the window, or null when no such dialog exists.
        const auto found = window->findChildren<T *>();
        return found.isEmpty() ? nullptr : found.back();
    }

    // Set by open, or directly by the tests that load a held order.
    Billing *billing = nullptr;
    DefaultLayout *layout = nullptr;
};

} // namespace

namespace {

// 200 products in key order p000..p199: 64 "alpha", 65 "beta", 71 "gamma" (the page is 64 rows).
std::shared_ptr<const CatalogueSnapshot> pagedCatalogue() {
    // Names put the first 64 products in alpha, the next 65 in beta and the last 71 in gamma. So
    // alpha fills exactly one page, beta spills one row onto a second page and gamma spills seven.
    std::vector<Product> products;
    for (int i = 0; i < 200; ++i) {
        Product p;
        // Zero-padded ids keep key order equal to numeric order, so p007 sorts before p010.
        p.id = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        p.name = QStringLiteral("Item %1 %2").arg(i).arg(i < 64 ? "alpha" : i < 129 ? "beta" : "gamma");
        p.barcode = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        products.push_back(p);
    }
    return std::make_shared<const CatalogueSnapshot>(std::move(products));
}

// Collects the product id of every exposed row, which covers only the pages fetched so far and not
// all matches.
QStringList exposedIds(const CounterProductModel &model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) ids << model.data(model.index(row), CounterProductModel::ProductRole).toString();
    return ids;
}

// Ids from p<from> up to but not including p<to>, padded the same way as in pagedCatalogue.
QStringList idRange(int from, int to) {
    QStringList ids;
    for (int i = from; i < to; ++i) ids << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
    return ids;
}

} // namespace

// Each query is checked twice. Right after setQuery, only the first kPage matches are exposed
// while matchCount already counts them all. After fetching to the end, the rows are every match in
// store order. b00007 matches on barcode regardless of case, and zzz matches nothing.
TEST(CounterProductModelTest, ExposesTheMatchesAPageAtATimeInStoreOrder) {
    struct Case {
        const char *query;
        QStringList ids;
    };
    const Case cases[] = {{"zzz", {}},           {"b00007", idRange(7, 8)},   {"alpha", idRange(0, 64)},
                          {"beta", idRange(64, 129)}, {"gamma", idRange(129, 200)}, {"item", idRange(0, 200)}};
    CounterProductModel model;
    model.setCatalogue(pagedCatalogue());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        model.setQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(model.matchCount(), c.ids.size());
        EXPECT_EQ(exposedIds(model), c.ids.mid(0, CounterProductModel::kPage)) << "a new query shows its first page";
        // Fetching is capped at ten rounds, so a model that never stops offering more fails the
        // check instead of hanging.
        int fetches = 0;
        while (model.canFetchMore({}) && fetches++ < 10) model.fetchMore({});
        EXPECT_EQ(exposedIds(model), c.ids) << "the pages together are every match, once, in order";
        EXPECT_FALSE(model.canFetchMore({}));
    }
}

TEST(CounterProductModelTest, TheListFetchesMoreAsItScrollsToTheEnd) {
    CounterProductModel model;
    model.setCatalogue(pagedCatalogue());
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(240, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    // A 300 pixel tall view shows fewer than 64 uniform rows, so the view asks for no further page
    // until it is scrolled.
    EXPECT_EQ(model.rowCount(), CounterProductModel::kPage) << "a screenful needs no more";
    // Each scroll to the bottom lets the view call fetchMore, and the short wait gives its
    // deferred layout time to run. 200 rows need three fetches after the first page, well inside
    // ten steps.
    for (int step = 0; step < 10 && model.canFetchMore({}); ++step) {
        view.scrollToBottom();
        QTest::qWait(5);
    }
    EXPECT_EQ(exposedIds(model), idRange(0, 200));

    // A change of the catalogue starts again from the first page.
    model.setCatalogue(pagedCatalogue());
    // Replacing the catalogue drops the fetched rows back to a single page.
    EXPECT_EQ(model.rowCount(), CounterProductModel::kPage);
}

// A catalogue past the products a keystroke tests one by one: a query shows its first page at once
// and the rest are looked for on a worker. Whatever is asked meanwhile (the count, the next pages,
// a narrower query typed at once) answers as the whole result does, whether the worker is done or not.
TEST(CounterProductModelTest, AFirstPageAnswersAtOnceAndTheRestAsTheWholeResult) {
    std::vector<Product> products;
    for (int i = 0; i < 5000; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
        // Ids divisible by 3 are milk and the rest rice; for example p0000 and p0003 are milk and
        // p0001 is rice.
        p.name = QStringLiteral("Item %1 %2").arg(i).arg(i % 3 ? "rice" : "milk");
        p.barcode = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        products.push_back(p);
    }
    const auto catalogue = std::make_shared<const CatalogueSnapshot>(std::move(products));
    // Recomputes the true answer straight from the snapshot: store order, keeping each product
    // whose lowercased name or barcode contains the query. The typed queries are already
    // lowercase.
    const auto expected = [&](const QString &query) {
        QStringList ids;
        for (int row : catalogue->rows({.storeOrder = true})) {
            const Product &p = catalogue->at(row);
            if (p.name.toLower().contains(query) || p.barcode.toLower().contains(query)) ids << p.id;
        }
        return ids;
    };
    // Narrowing, widening, a text of one product, of none, and back to one letter.
    const char *typed[] = {"i", "it", "item 4", "item 49", "item 4", "m", "mi", "milk", "b0", "b04999", "zzz", "i", "r"};
    // The same keys run twice: once with the pool drained and events delivered after each key, and
    // once with no wait. In the second run each query can replace one whose worker is still
    // running.
    for (const bool waited : {false, true}) {
        SCOPED_TRACE(waited ? "the worker done before the next key" : "keys typed at once");
        CounterProductModel model;
        model.setCatalogue(catalogue);
        for (size_t k = 0; k < std::size(typed); ++k) {
            SCOPED_TRACE(typed[k]);
            model.setQuery(QString::fromLatin1(typed[k]));
            if (waited) {
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
            }
            const QStringList ids = expected(QString::fromLatin1(typed[k]));
            // The first page must be right immediately in both runs, whether or not the worker has
            // finished.
            EXPECT_EQ(exposedIds(model), ids.mid(0, CounterProductModel::kPage));
            // What the empty list and Enter on a single match ask, without waiting.
            EXPECT_EQ(model.knownMatches() == 0, ids.isEmpty());
            // b04999 is the single-match case, since only p4999 carries that barcode, and zzz is
            // the empty one.
            EXPECT_EQ(model.knownMatches() == 1, ids.size() == 1);
            if (k % 2) continue; // the next query then narrows a result still being looked for
            EXPECT_EQ(model.matchCount(), ids.size());
            // Bounded at 100 rounds as a guard; 5000 matches at 64 a page take 79 pages.
            for (int fetches = 0; model.canFetchMore({}) && fetches < 100; ++fetches) model.fetchMore({});
            EXPECT_EQ(exposedIds(model), ids);
        }
    }

    // A change of the catalogue moves products into and out of the query's matches.
    CounterProductModel model;
    model.setCatalogue(catalogue);
    model.setQuery(QStringLiteral("milk"));
    // p0001 was rice and becomes milk, so it enters the milk matches. p0000 was milk and becomes
    // tea, so it leaves them.
    Product in = catalogue->at(catalogue->rowOf(QStringLiteral("p0001")));
    in.name = QStringLiteral("Item 1 milk");
    Product out = catalogue->at(catalogue->rowOf(QStringLiteral("p0000")));
    out.name = QStringLiteral("Item 0 tea");
    // Builds the changed snapshot from the old one, the set of ids being replaced and their new
    // records.
    const auto changed = std::make_shared<const CatalogueSnapshot>(*catalogue, QSet<QString>{in.id, out.id},
                                                                   std::vector<Product>{in, out});
    model.setCatalogue(changed);
    QStringList ids;
    for (int row : changed->rows({.text = QStringLiteral("milk"), .storeOrder = true})) ids << changed->at(row).id;
    // Guards the premise: with p0000 gone and p0001 added, the first matches are p0001 then p0003.
    // A model still holding the old result fails the following checks.
    ASSERT_EQ(ids.mid(0, 2), QStringList({"p0001", "p0003"}));
    EXPECT_EQ(exposedIds(model), ids.mid(0, CounterProductModel::kPage));
    EXPECT_EQ(model.matchCount(), ids.size());
}

TEST_F(DefaultLayoutTest, CartTableShowsEveryLine) {
    const Product a = stored("1", 10.0, 5.0);
    const Product b = stored("2", 2.0, 0.0);
    const Product c = stored("3", 3.5, 10.0);
    open();
    // An empty cart shows the placeholder instead of rows.
    EXPECT_TRUE(items()->emptyLabel()->isVisible());
    EXPECT_EQ(items()->emptyLabel()->text(), "No items added yet");

    billing->onProductSelected(a);
    billing->onProductSelected(b);
    billing->onProductSelected(c);
    billing->onUpdateQuantity("2", 2.5);
    EXPECT_FALSE(items()->emptyLabel()->isVisible());
    ASSERT_EQ(items()->rowCount(), 3);
    struct Row {
        QString sl, qty, unit, price, vat, total;
        bool shaded;
    };
    const Row expected[] = {{"1", "1.0", "kg", "10", "0.50", "10.50", false},
                            {"2", "2.5", "kg", "2", "0", "5", true},
                            {"3", "1.0", "kg", "3.50", "0.35", "3.85", false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        BillItemRow *row = items()->row(i);
        EXPECT_EQ(row->position()->text(), expected[i].sl);
        EXPECT_EQ(row->quantityButton()->text(), expected[i].qty);
        EXPECT_EQ(row->unit()->text(), expected[i].unit);
        EXPECT_EQ(amountOf(row->price()), expected[i].price);
        EXPECT_EQ(amountOf(row->vat()), expected[i].vat);
        EXPECT_EQ(amountOf(row->total()), expected[i].total);
        EXPECT_EQ(row->property("shaded").toBool(), expected[i].shaded);
    }
    EXPECT_EQ(items()->row(1)->name()->text(), "Product 2");
    EXPECT_EQ(items()->row(1)->barcode()->text(), "8802");

    // Subtotal is 10 + 5 + 3.50 = 18.50, tax is 0.50 + 0.35 = 0.85, and the total is 19.35.
    EXPECT_EQ(amountOf(summary()->subtotalAmount()), "18.50");
    EXPECT_EQ(amountOf(summary()->taxAmount()), "0.85");
    EXPECT_EQ(amountOf(summary()->totalAmount()), "19.35");
    EXPECT_EQ(summary()->taxLabel()->text(), "VAT");
}

TEST_F(DefaultLayoutTest, RowButtonsStepTheQuantity) {
    stored("1", 10.0, 0.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    // Plus adds one whole unit, taking the line from 1 to 2.
    click(items()->row(0)->plusButton());
    EXPECT_EQ(billing->items()[0].quantity, 2.0);
    billing->onUpdateQuantity("1", 1.5);
    // Minus takes one whole unit, so 1.5 becomes 0.5.
    click(items()->row(0)->minusButton());
    EXPECT_EQ(billing->items()[0].quantity, 0.5);
    // A minus from 0.5 removes the line from the cart.
    click(items()->row(0)->minusButton());
    EXPECT_TRUE(billing->items().empty());
}

TEST_F(DefaultLayoutTest, QuantityDialogStartsFromTheFractionalQuantity) {
    stored("1", 10.0, 0.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    billing->onUpdateQuantity("1", 1.5);
    // The row's quantity button opens the quantity dialog, which must be prefilled with exactly
    // 1.5.
    click(items()->row(0)->quantityButton());
    auto *dialog = openDialog<UpdateQuantityDialogWidget>();
    ASSERT_NE(dialog, nullptr) << "the quantity dialog did not open";
    EXPECT_EQ(dialog->quantityField()->text(), "1.5");
    dialog->submit(); // "Update" unchanged must keep 1.5, never its whole part
    EXPECT_EQ(billing->items()[0].quantity, 1.5);
}

TEST_F(DefaultLayoutTest, ButtonsFollowOrderTypeAndCart) {
    stored("1", 10.0, 0.0);
    open();
    struct Case {
        OrderType type;
        bool saveShown;
    };
    // Dine-in hides Save Order, while takeaway and delivery show it. Under every type both buttons
    // are disabled on an empty cart and enabled once a line exists; onClear empties the cart
    // before the next case.
    for (const Case c : {Case{OrderType::dineIn, false}, Case{OrderType::takeaway, true}, Case{OrderType::delivery, true}}) {
        SCOPED_TRACE(int(c.type));
        click(summary()->orderTypeChip(c.type));
        EXPECT_EQ(layout->orderType(), c.type);
        EXPECT_TRUE(summary()->orderTypeChip(c.type)->isChecked());
        EXPECT_EQ(summary()->saveOrderButton()->isVisible(), c.saveShown);
        EXPECT_FALSE(summary()->checkoutButton()->isEnabled());
        EXPECT_FALSE(summary()->saveOrderButton()->isEnabled());
        billing->onProductSelected(*ProductDB::getProduct("1"));
        EXPECT_TRUE(summary()->checkoutButton()->isEnabled());
        EXPECT_TRUE(summary()->saveOrderButton()->isEnabled());
        billing->onClear();
    }
    EXPECT_EQ(summary()->orderTypeChip(OrderType::dineIn)->text(), "In-Store");
    EXPECT_EQ(summary()->orderTypeChip(OrderType::takeaway)->text(), "Pickup");
}

TEST_F(DefaultLayoutTest, DiscountAboveTheBillIsCapped) {
    stored("1", 60.0, 0.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    // A discount of 100 on a 60 bill is capped at 60, so the total shows 0 and the discount line
    // shows -60.00.
    layout->setDiscount(100.0);
    EXPECT_EQ(amountOf(summary()->totalAmount()), "0");
    EXPECT_EQ(summary()->discountText()->text(), "-60.00");

    click(summary()->orderTypeChip(OrderType::takeaway));
    click(summary()->saveOrderButton());
    settle();
    // Saving as takeaway stores the capped figures, not the 100 that was asked for.
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].discountAmount, 60.0);
    EXPECT_EQ(orders[0].totalAmount, 0.0);
}

TEST_F(DefaultLayoutTest, SaveOrderStoresAPickupAndResets) {
    stored("1", 10.0, 5.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    CustomerModel customer = CustomerModel::create("Mina Doe", "0501", "", "", "", CustomerType::individual,
                                                   CustomerStatus::active);
    layout->setCustomer(customer);
    layout->setDiscount(2.0);
    EXPECT_EQ(summary()->customerButton()->text(), "Mina Doe");
    click(summary()->orderTypeChip(OrderType::takeaway));
    click(summary()->saveOrderButton());
    // The cart empties only when the save has finished, so the test waits on that for up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 2000));

    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    const TableOrder &o = orders[0];
    EXPECT_EQ(o.tableId, "pickup");
    EXPECT_EQ(o.orderType, OrderType::takeaway);
    EXPECT_EQ(o.status, TableOrderStatus::active);
    EXPECT_FALSE(o.deliveryPersonId);
    EXPECT_EQ(o.customerName, "Mina Doe");
    EXPECT_EQ(o.customerPhone, "0501");
    // 10 plus 5 percent VAT is 10.50; less the discount of 2, that gives 8.5.
    EXPECT_EQ(o.totalAmount, 8.5);
    EXPECT_EQ(o.discountAmount, 2.0);
    EXPECT_EQ(o.items.size(), 1u);
    EXPECT_EQ(currentSnack(window.get()), "Order saved successfully");
    // After a save the customer and discount reset, but the chosen order type stays.
    EXPECT_FALSE(layout->customer());
    EXPECT_EQ(layout->discount(), 0.0);
    EXPECT_EQ(layout->orderType(), OrderType::takeaway);
    EXPECT_EQ(summary()->customerButton()->text(), "Select Customer");
}

TEST_F(DefaultLayoutTest, DeliveryAsksForADriver) {
    wait(AppUserDB::addBulkMap({staffMap("d1", "Sam", "delivery_person")}));
    stored("1", 10.0, 0.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    click(summary()->orderTypeChip(OrderType::delivery));

    // A delivery save opens the driver dialog first, and nothing is stored until a driver is
    // chosen. Cancelling keeps the cart as it was.
    click(summary()->saveOrderButton());
    auto *drivers = openDialog<DeliveryCheckoutDialog>();
    ASSERT_NE(drivers, nullptr) << "the driver dialog did not open";
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty());
    click(drivers->cancelButton());
    settle();
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty());
    EXPECT_EQ(billing->items().size(), 1u);

    click(summary()->saveOrderButton());
    drivers = openDialog<DeliveryCheckoutDialog>();
    ASSERT_NE(drivers, nullptr);
    // Choosing the first listed driver, d1, is what puts deliveryPersonId on the stored order.
    drivers->choose(0);
    // Print & Save: the order is stored and the cart cleared whatever the printer does.
    click(drivers->printAndSaveButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 2000));
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].tableId, "delivery");
    EXPECT_EQ(orders[0].orderType, OrderType::delivery);
    EXPECT_EQ(orders[0].deliveryPersonId, "d1");
}

TEST_F(DefaultLayoutTest, LoadedOrderIsSavedOverItself) {
    const Product p = stored("1", 10.0, 0.0);
    TableOrder held;
    held.id = "1700000000000";
    held.tableId = "pickup";
    held.orderType = OrderType::takeaway;
    held.discountAmount = 1.0;
    // The held order has one line of product 1 at quantity 1, built by the same bill calculation
    // the cart uses.
    held.items = calculateBill({}, p, CartChange{});
    wait(TableOrderDB::saveOrder(held));
    billing = new Billing(held, {});
    navigator->push(billing);
    layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->orderType(), OrderType::takeaway);
    EXPECT_EQ(layout->discount(), 1.0);
    // Adding the same product again raises that line to 2 instead of adding a second line.
    billing->onProductSelected(p);
    click(summary()->saveOrderButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 2000));
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    // Saving a loaded order writes it back under its own id, so the store still holds a single
    // order.
    EXPECT_EQ(orders[0].id, held.id);
    EXPECT_EQ(orders[0].items[0].quantity, 2.0);
}

TEST_F(DefaultLayoutTest, LoadedOrderSavedAgainKeepsItsCustomerUnlessAnotherIsChosen) {
    const Product p = stored("1", 10.0, 0.0);
    struct Case {
        const char *what;
        std::optional<CustomerModel> chosen;
        QString name, phone;
    };
    const CustomerModel other = CustomerModel::create("Mina Doe", "0501", "", "", "", CustomerType::individual,
                                                      CustomerStatus::active);
    const std::vector<Case> cases = {
        {"no customer chosen", std::nullopt, "Rana Aziz", "0507654"},
        {"another customer chosen", other, "Mina Doe", "0501"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TableOrder held;
        held.id = "1700000000000";
        held.tableId = "pickup";
        held.orderType = OrderType::takeaway;
        held.customerName = "Rana Aziz";
        held.customerPhone = "0507654";
        held.items = calculateBill({}, p, CartChange{});
        wait(TableOrderDB::saveOrder(held));
        billing = new Billing(held, {});
        navigator->push(billing);
        layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
        ASSERT_NE(layout, nullptr);
        // Lets the held order finish loading into the screen before the customer is changed.
        settle();
        // Only the second case picks a customer, which must replace the stored one. The first case
        // keeps the held name and phone.
        if (c.chosen) layout->setCustomer(c.chosen);
        click(summary()->saveOrderButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 2000));
        const std::optional<TableOrder> saved = TableOrderDB::getOrder(held.id);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->customerName, c.name);
        EXPECT_EQ(saved->customerPhone, c.phone);
    }
}

TEST_F(DefaultLayoutTest, CheckoutRecordsWhatTheScreenShows) {
    stored("1", 10.0, 5.0);
    open();
    billing->onProductSelected(*ProductDB::getProduct("1"));
    const CustomerModel customer = CustomerModel::create("Mina Doe", "0501", "", "", "", CustomerType::individual,
                                                         CustomerStatus::active);
    layout->setCustomer(customer);
    layout->setDiscount(0.5);
    click(summary()->orderTypeChip(OrderType::takeaway));
    click(summary()->checkoutButton());
    auto *dialog = openDialog<CheckoutWidget>();
    ASSERT_NE(dialog, nullptr) << "the checkout dialog did not open";
    // 10 plus 0.50 VAT, less the 0.5 discount, gives the 10.0 the dialog charges.
    EXPECT_EQ(dialog->figures().total, 10.0);
    dialog->pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 2000));
    const std::vector<BillModel> bills = BillDB::getAllBillsAsMap().valueOrThrow().values();
    ASSERT_EQ(bills.size(), 1u);
    // Takeaway on the screen becomes the pickup delivery type on the bill.
    EXPECT_EQ(bills[0].deliveryType, DeliveryType::pickup);
    EXPECT_EQ(bills[0].customerName, "Mina Doe");
    EXPECT_EQ(bills[0].discountOverall, 0.5);
    EXPECT_FALSE(layout->customer());
    EXPECT_EQ(layout->discount(), 0.0);
}

TEST_F(DefaultLayoutTest, ScanWhileCheckoutIsOpenAddsNothingAndSaysSo) {
    Product p = stored("1", 10.0, 5.0);
    open();
    billing->onProductSelected(p);
    click(summary()->checkoutButton());
    auto *dialog = openDialog<CheckoutWidget>();
    ASSERT_NE(dialog, nullptr);
    // Keys 20 ms apart on the listeners' clock, however loaded the machine is.
    qint64 clockMs = 0;
    // Installed as the listeners' default clock, and cleared again with an empty function after
    // the second scan.
    BarcodeListener::setDefaultClock([&] { return clockMs; });
    auto scan = [&] {
        // Keys go to the focused widget when there is one, otherwise to the window.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        for (QChar c : QStringLiteral("8801")) {
            QTest::keyClick(target, c.toLatin1());
            clockMs += 20;
            QCoreApplication::processEvents();
        }
        QTest::keyClick(target, Qt::Key_Return);
        // The 200 ms gap after Enter keeps this scan apart from any keys that follow.
        clockMs += 200;
        settle();
    };
    scan();
    ASSERT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(billing->items()[0].quantity, 1.0) << "the cart behind the dialog takes nothing";
    EXPECT_EQ(currentSnack(window.get()), "Finish or cancel the checkout first");
    EXPECT_EQ(SnackMessenger::of(window.get())->currentColor(), theme::notice());
    EXPECT_TRUE(dialog->isVisible());
    // The dialog total stays 10.5, one line of 10 plus VAT, so the scan changed nothing there
    // either.
    EXPECT_EQ(dialog->figures().total, 10.5);

    // Once the dialog is closed, scans reach the cart again.
    QPointer<CheckoutWidget> guard(dialog);
    // Cancelling checkout stores no bill, as checked at the end, and lets the second scan raise
    // the line to 2.
    dialog->cancel();
    settle();
    scan();
    BarcodeListener::setDefaultClock({});
    EXPECT_EQ(billing->items()[0].quantity, 2.0);
    EXPECT_TRUE(BillDB::getAllBillsAsMap().valueOrThrow().values().empty());
}

TEST_F(DefaultLayoutTest, ActionBarFollowsTheDeliveryAddon) {
    open();
    EXPECT_EQ(summary()->actionBar()->savedOrdersButton(), nullptr);
    // The action bar follows the addon state found when the screen is opened, so the screen is
    // popped and reopened after delivery is turned on.
    navigator->pop();
    settle();
    wait(AddonsDB::setAddonActive(addon_ids::delivery, true));
    open();
    ASSERT_NE(summary()->actionBar()->savedOrdersButton(), nullptr);
    EXPECT_EQ(summary()->actionBar()->savedOrdersButton()->text(), "Saved Orders");
}

TEST_F(DefaultLayoutTest, ProductPanelListsAndSearches) {
    open();
    BillingProducts *panel = layout->products();
    EXPECT_EQ(panel->emptyLabel()->text(), "No frequent products yet");
    EXPECT_TRUE(panel->emptyLabel()->isVisible());
    navigator->pop();
    settle();

    // Usage counts 5, 9 and 1 rank product 2 first under Most Ordered.
    stored("1", 10.0, 0.0, 5);
    stored("2", 3.0, 0.0, 9);
    Product milk = stored("3", 2.0, 0.0, 1);
    // Renaming product 3 makes it the only one whose name lacks Product, so the milk and product
    // queries pick disjoint sets.
    milk.name = "Fresh Milk";
    wait(ProductDB::saveProduct(milk));
    open();
    panel = layout->products();
    EXPECT_EQ(panel->heading()->text(), "Most Ordered");
    ASSERT_EQ(panel->shownModel()->rowCount(), 3);
    EXPECT_EQ(panel->shownModel()->productAt(0).id, "2");

    struct Case {
        QString query;
        QStringList ids;
    };
    // Queries are trimmed, ignore case and match name or barcode. 80 occurs in all three barcodes
    // 8801 to 8803, while 802 occurs only in 8802.
    const Case cases[] = {{"  MILK ", {"3"}}, {"product", {"1", "2"}}, {"8802", {"2"}}, {"80", {"1", "2", "3"}},
                          {"802", {"2"}}, {"none", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        panel->searchField()->setText(c.query);
        QStringList ids;
        for (int i = 0; i < panel->shownModel()->rowCount(); ++i) ids << panel->shownModel()->productAt(i).id;
        EXPECT_EQ(ids, c.ids);
    }
    // The last query, none, leaves the list empty, and the placeholder switches to the search
    // message.
    EXPECT_EQ(panel->emptyLabel()->text(), "No products found");

    panel->searchField()->setText("milk");
    const QModelIndex first = panel->list()->model()->index(0, 0);
    // Clicking the centre of the first row adds that product to the cart.
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, panel->list()->visualRect(first).center());
    ASSERT_EQ(billing->items().size(), 1u);
    EXPECT_EQ(billing->items()[0].productId, "3");
}

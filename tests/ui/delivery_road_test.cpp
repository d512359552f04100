// The café's delivery road end to end: an order saved for delivery at the counter, its driver set
// on the Delivery tab, marked delivered into exactly one sale, then found in the day's history; and
// a kitchen option added on its page offered by the counter's notes dialog.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_layout.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/common/overlay_dialog.h"
#include "db/bill_db.h"
#include "db/kot_option_db.h"
#include "db/product_db.h"
#include "db/table_order_db.h"
#include "screens/billing/billing.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/delivery/delivery_history_tab.h"
#include "screens/delivery/delivery_index.h"
#include "screens/kot/add_edit_kot.h"
#include "screens/kot/kot_addon.h"
#include "screens/sales/bill_data_source.h"
#include "screens/sales/sales_index.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// The fixture only adds the same frontmost-overlay lookup used by the management tests: the last
// visible, unfinished dialog.
class DeliveryRoad : public UiTest {
protected:
    OverlayDialog *topDialog() const {
        OverlayDialog *top = nullptr;
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (d->isVisible() && !d->isFinished()) top = d;
        return top;
    }
};

TEST_F(DeliveryRoad, CounterOrderToOneSaleAndAKitchenOption) {
    // A "cafe" shop type is expected to give Billing the cafeteria layout, which the cast below
    // asserts.
    wait(DB::main().put("licenseShopType", Value("cafe")));
    // Two delivery persons make the later driver dialog show two rows, so switching from d1 to d2
    // is observable.
    wait(DB::staffs().put(kevra::Key("d1"), staffMap("d1", "Driver", "delivery_person")));
    wait(DB::staffs().put(kevra::Key("d2"), staffMap("d2", "Rider", "delivery_person")));
    Product soup;
    soup.id = "p1";
    soup.name = "Soup";
    soup.price = 12.0;
    wait(ProductDB::saveProduct(soup));

    auto *billing = new Billing(std::nullopt, {});
    navigator->replaceAll(billing);
    settle();
    auto *layout = qobject_cast<CafeteriaLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    billing->onProductSelected(soup);
    settle();
    // With the delivery chip chosen, Save opens the driver dialog, where choose(0) selects the
    // first driver.
    click(layout->checkoutArea()->chip(OrderType::delivery));
    click(layout->checkoutArea()->saveButton());
    auto *drivers = window->findChild<DeliveryCheckoutDialog *>();
    ASSERT_NE(drivers, nullptr);
    drivers->choose(0);
    click(drivers->saveButton());
    // Saving is asynchronous; the test waits for exactly one stored order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TableOrderDB::getAllOrders().valueOrThrow().size() == 1; }, 3000));
    settle();

    auto *index = new DeliveryIndex;
    navigator->replaceAll(index);
    settle();
    auto *active = qobject_cast<ActiveOrdersTab *>(index->tabPage(DeliveryIndex::Tab::activeOrders));
    ASSERT_EQ(active->shownOrders().size(), 1u);
    click(active->card(0)->findChild<QPushButton *>("driverButton"));
    settle();
    QList<TapFrame *> rows = topDialog()->findChildren<TapFrame *>("driverRow");
    ASSERT_EQ(rows.size(), 2);
    // The second row is expected to be d2, which the stored order must then name.
    click(rows[1]);
    ASSERT_TRUE(QTest::qWaitFor([] { return TableOrderDB::getAllOrders().valueOrThrow()[0].deliveryPersonId == "d2"; }, 3000));
    settle();

    click(active->card(0)->findChild<QPushButton *>("completeButton"));
    settle();
    QPushButton *confirm = topDialog()->findChild<QPushButton *>("confirmButton");
    // Confirm is pressed twice; the single bill asserted below shows the second press starts no
    // second sale.
    click(confirm);
    click(confirm);
    ASSERT_TRUE(QTest::qWaitFor([] { return TableOrderDB::getAllOrders().valueOrThrow()[0].status == TableOrderStatus::completed; }, 3000));
    settle();
    const auto bills = BillDB::getAllBillsAsMap().valueOrThrow().values();
    ASSERT_EQ(bills.size(), 1u) << "exactly one sale for the order";
    EXPECT_EQ(bills[0].deliveryPersonId, "d2");
    // The sale is paid in full: paidAmount equals the stored order's total.
    EXPECT_EQ(bills[0].paidAmount, TableOrderDB::getAllOrders().valueOrThrow()[0].totalAmount);

    // The sale is on the Sales tab, paid.
    auto *sales = new SalesIndex;
    navigator->replaceAll(sales);
    // The sales model loads asynchronously; rows are read only after loading ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sales->isLoading(); }, 3000));
    settle();
    ASSERT_EQ(sales->model()->rowCount(), 1);
    EXPECT_EQ(sales->model()->index(0, BillDataSource::paymentStatus).data(Qt::DisplayRole).toString(), "Paid");
    // replaceAll put the Sales screen in place of the earlier index, so a new index is built for
    // the history.
    index = new DeliveryIndex;
    navigator->replaceAll(index);
    settle();

    click(index->tabButton(DeliveryIndex::Tab::history));
    settle();
    auto *history = qobject_cast<DeliveryHistoryTab *>(index->tabPage(DeliveryIndex::Tab::history));
    ASSERT_EQ(history->shownOrders().size(), 1u);
    // The order is completed but never settled, and the driver shows d2's name, "Rider".
    EXPECT_EQ(history->card(0)->findChild<QLabel *>("settleState")->text(), "Pending Settle");
    EXPECT_EQ(history->card(0)->findChild<QLabel *>("historyDriver")->text(), "Rider");

    // Adds a kitchen option through its form, then builds a notes dialog directly; the dialog is
    // expected to list stored options as soon as it is constructed.
    auto *kot = new KotAddon;
    navigator->replaceAll(kot);
    settle();
    click(kot->addButton());
    settle();
    AddEditKot *form = window->findChild<AddEditKot *>();
    ASSERT_NE(form, nullptr);
    form->labelField()->setText("Less salt");
    click(form->confirmButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return KotOptionDB::getAll().valueOrThrow().size() == 1; }, 3000));
    // An empty starting note and a callback that ignores the result are enough to read the shown
    // options.
    KotNotesSelectionDialog notes(QString(), [](const KotNotesResult &) {});
    ASSERT_EQ(notes.shownOptions().size(), 1u);
    EXPECT_EQ(notes.shownOptions()[0].label, "Less salt");
}

} // namespace

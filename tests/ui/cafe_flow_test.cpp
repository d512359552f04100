// The café road end to end through the real counter: two drinks with a kitchen note saved for
// delivery with a driver, then another order paid with "Checkout".
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_action_bar.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_layout.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/kot_option_db.h"
#include "db/product_db.h"
#include "db/table_order_db.h"
#include "screens/billing/billing.h"
#include "ui_test_support.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Saves a product with only id, name and price set, and waits for the write.
Product drink(const QString &id, const QString &name, double price) {
    Product p;
    p.id = id;
    p.name = name;
    p.price = price;
    kevra::await(ProductDB::saveProduct(p));
    return p;
}

// Polls every 5 ms for up to 3 seconds and returns the final check, so a condition met just as
// time runs out still counts.
bool waitUntil(const std::function<bool()> &done) {
    QDeadlineTimer deadline(3000);
    while (!done() && !deadline.hasExpired()) QTest::qWait(5);
    return done();
}

class CafeFlow : public UiTest {};

} // namespace

TEST_F(CafeFlow, LayoutFollowsTheShopKind) {
    struct Case {
        const char *kind;
        bool cafeteria;
    };
    // Cafes and restaurants get the cafeteria layout; grocery and retail shops get a different
    // one.
    for (const Case &c : {Case{"cafe", true}, Case{"restaurant", true}, Case{"grocery", false}, Case{"retail", false}}) {
        SCOPED_TRACE(c.kind);
        // The layout is checked right after construction, so the shop kind is stored before each
        // Billing is built.
        kevra::await(DB::main().put("licenseShopType", Value(QString::fromLatin1(c.kind))));
        Billing billing(std::nullopt, {});
        EXPECT_EQ(qobject_cast<CafeteriaLayout *>(billing.billingLayout()) != nullptr, c.cafeteria);
    }
}

TEST_F(CafeFlow, DeliveryOrderWithANoteThenAPaidOrder) {
    wait(DB::main().put("licenseShopType", Value("cafe")));
    // Turns on the kot addon before the screen is built.
    wait(AddonsDB::setAddonActive(QString::fromLatin1(addon_ids::kot), true));
    // One staff member with the delivery_person role, the single driver the dialog is expected to
    // list.
    wait(DB::staffs().put(kevra::Key("d1"), staffMap("d1", "Driver", "delivery_person")));
    KotOption group;
    group.id = "g";
    group.label = "Extras";
    KotOption shot;
    shot.id = "shot";
    shot.label = "Extra shot";
    shot.price = 3.0;
    shot.parentId = "g";
    // A group "Extras" with one child option priced 3.00; the test taps the group before it taps
    // the child.
    wait(KotOptionDB::saveAll({group, shot}));
    const Product espresso = drink("p1", "Espresso", 10.0);
    const Product latte = drink("p2", "Latte", 15.0);

    auto *billing = new Billing(std::nullopt, {});
    navigator->push(billing);
    settle();
    auto *layout = qobject_cast<CafeteriaLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    billing->onProductSelected(espresso);
    billing->onProductSelected(latte);
    settle();

    // A kitchen note on the last line.
    click(layout->actionBar()->kotNotesButton());
    auto *notes = window->findChild<KotNotesSelectionDialog *>();
    ASSERT_NE(notes, nullptr);
    // Clicks the tile whose tileLabel text matches and fails the test if no tile does.
    auto tap = [&](const QString &label) {
        for (QPushButton *tile : notes->tiles())
            if (tile->findChild<QLabel *>("tileLabel")->text() == label) return click(tile);
        ADD_FAILURE() << "no tile " << label.toStdString();
    };
    tap("Extras");
    tap("Extra shot");
    click(notes->saveButton());
    ASSERT_EQ(billing->items().size(), 2u);
    EXPECT_EQ(billing->items()[1].kotOptions, (KotOptions{{"Extra shot", 3.0}}));

    // Saved for delivery with the driver.
    click(layout->checkoutArea()->chip(OrderType::delivery));
    click(layout->checkoutArea()->saveButton());
    auto *drivers = window->findChild<DeliveryCheckoutDialog *>();
    ASSERT_NE(drivers, nullptr);
    ASSERT_EQ(drivers->drivers().size(), 1u);
    drivers->choose(0);
    click(drivers->saveButton());
    // The save finishes later; the emptied cart marks it as done.
    ASSERT_TRUE(waitUntil([&] { return billing->items().empty(); }));
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    // A delivery order is stored under the table id "delivery", together with the chosen driver.
    EXPECT_EQ(orders[0].tableId, std::optional<QString>("delivery"));
    EXPECT_EQ(orders[0].deliveryPersonId, std::optional<QString>("d1"));
    EXPECT_EQ(orders[0].items.size(), 2u);

    // Another order, paid at once.
    billing->onProductSelected(espresso);
    settle();
    click(layout->checkoutArea()->checkoutButton());
    // The last CheckoutWidget found is the one used.
    const auto dialogs = window->findChildren<CheckoutWidget *>();
    ASSERT_FALSE(dialogs.isEmpty());
    click(dialogs.back()->button("Pay"));
    // Paying empties the cart and stores one bill that holds only the new espresso, not the saved
    // delivery lines.
    ASSERT_TRUE(waitUntil([&] { return billing->items().empty(); }));
    const auto bills = BillDB::getAllBillsAsMap().valueOrThrow().values();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].items.size(), 1u);
    EXPECT_EQ(bills[0].items[0].name, "Espresso");
}

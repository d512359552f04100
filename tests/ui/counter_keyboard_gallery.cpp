// Grabs the counter as the keyboard and the scanner leave it to PNG for looking at it; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CounterKeyboardGallery*'
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/default/billing_summary.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/focus_keeper.h"
#include "components/common/overlay_dialog.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "gallery_support.h"
#include "screens/main/index_page.h"
#include "screens/billing/billing.h"
#include "screens/tables/table_management.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// shot(name) grabs the window after each step of the single disabled test.
class CounterKeyboardGallery : public GalleryTest {
protected:
    void SetUp() override {
        GalleryTest::SetUp();
        // The keeper is parented to the window and follows the navigator's pages, so the grabs
        // show where the focus really lands.
        keeper = new FocusKeeper(window.get());
        keeper->followPages(navigator);
        wait(DB::main().put("branchCurrency", kevra::Value("AED")));
        // With exclusive tax and a product tax of 0, the milk's total stays 15.75.
        wait(DB::main().put("branchTaxMethod", kevra::Value("exclusive")));
        Product p;
        p.id = "m";
        p.name = "Fresh Milk 1l";
        p.barcode = "4006381333931";
        p.price = 15.75;
        p.tax = 0.0;
        p.stock = 10;
        wait(ProductDB::saveProduct(p));
    }
    FocusKeeper *keeper = nullptr;
};

// The DISABLED_ prefix keeps gtest from running this unless --gtest_also_run_disabled_tests is
// given.
TEST_F(CounterKeyboardGallery, DISABLED_Grab) {
    // The addon is made active and shown in the menu, so the tables tab can be selected further
    // down.
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, true));
    auto *index = new IndexPage;
    navigator->replaceAll(index);
    settle();
    auto *billing = qobject_cast<Billing *>(index->currentPage());
    ASSERT_NE(billing, nullptr);
    auto *layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    // The product goes straight into the cart rather than through a scan.
    billing->onProductSelected(*ProductDB::getProduct("m"));
    click(layout->summary()->checkoutButton());
    settle();
    auto *checkout = window->findChild<CheckoutWidget *>();
    ASSERT_NE(checkout, nullptr);
    shot("keyboard_checkout_opened.png");
    // 20 received against a total of 15.75 leaves 4.25 change for the next grab.
    QTest::keyClicks(checkout->receivedField(), "20");
    shot("keyboard_checkout_change.png");
    click(checkout->button("Pay"));
    // An empty cart within 3 s marks the payment as done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->items().empty(); }, 3000));
    shot("keyboard_after_pay.png");

    showDeliveryOrders();
    shot("keyboard_active_orders.png");
    // Rejects every overlay, so the active-orders view is closed before switching tab.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    index->selectTab(NavTab::tables);
    settle();
    // The first grab has no section; the second follows saving one.
    shot("keyboard_tables_no_section.png");
    wait(TableDB::saveSection(Section{.id = "1", .name = "Hall"}));
    shot("keyboard_tables_one_section.png");
}

} // namespace

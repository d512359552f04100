// Grabs the checkout dialog and the active-orders dialog to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CheckoutGallery*'
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/overlay_dialog.h"
#include "db/table_order_db.h"
#include "gallery_support.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Screenshot fixture: the window shows a plain Billing label behind each dialog, and the branch
// currency is stored before any dialog opens.
class CheckoutGallery : public GalleryTest {
protected:
    void SetUp() override {
        GalleryTest::SetUp();
        // Stored first so the amounts in the shots carry this currency.
        wait(DB::main().put("branchCurrency", kevra::Value("AED")));
        auto *backdrop = new QLabel("Billing");
        backdrop->setAlignment(Qt::AlignCenter);
        navigator->replaceAll(backdrop);
        settle();
    }
};

// Disabled so normal runs skip it; each shot is taken only after the state its file name describes
// is set up.
TEST_F(CheckoutGallery, DISABLED_Grab) {
    const std::vector<BillItemModel> cart = {cartLine("Basmati Rice 5kg", 38.10, 1.90), cartLine("Olive Oil 1L", 21.90, 1.10),
                                             cartLine("Fresh Milk", 5.71, 0.29, 2), cartLine("Dates 500g", 14.29, 0.71),
                                             cartLine("Mineral Water", 1.43, 0.07, 6)};
    // Five lines with a 5.0 discount on the sale; the cart-clearing callback does nothing here.
    CheckoutWidget *w = checkout([] {}, {.items = cart, .discountAmount = 5.0});
    settle();
    click(w->button("Partial"));
    // Shows the on-screen keypad for the shot.
    click(w->findChild<QPushButton *>("keypadToggle"));
    // Set directly on the fields so the shot shows a received amount and a partial paid amount.
    w->receivedField()->setText("120");
    w->paidAmountField()->setText("60");
    shot("checkout_partial_keypad.png");
    // A partial payment as large as the bill is refused with the reason.
    w->paidAmountField()->setText("4006381333931");
    click(w->button("Pay"));
    settle();
    shot("checkout_partial_refused.png");
    click(w->button("Cancel"));
    // A cart holding a price stored before prices were checked: the reason, and only Cancel.
    w = checkout([] {}, {.items = {cartLine("Imported Saffron", 1e308, 0, 2), cartLine("Fresh Milk", 5.71, 0.29)}});
    settle();
    shot("checkout_out_of_range.png");
    click(w->button("Cancel"));

    // Two staff with the delivery role, so the driver chooser has entries.
    wait(DB::staffs().put("d1", staffMap("d1", "karim", "delivery_person")));
    wait(DB::staffs().put("d2", staffMap("d2", "yusuf", "delivery_person")));
    // Both callbacks ignore the chosen driver; only the dialog's look matters here.
    DeliveryCheckoutDialog *drivers = showDeliveryCheckout([](const std::optional<AppUser> &) {},
                                                           [](const std::optional<AppUser> &) {});
    settle();
    // Selects the entry at index 1 so the shot shows a chosen driver.
    drivers->choose(1);
    shot("delivery_checkout.png");
    closeDeliveryCheckout(drivers);

    showDiscountDialog([](double) {}, 12.5, 98.0);
    shot("discount_dialog.png");
    // Rejected directly on the overlay, then settled, so the next dialog opens on a clear window.
    window->findChild<OverlayDialog *>()->reject();
    settle();
    showUpdateQuantityDialog([](double) {}, "kg", 1.5);
    shot("quantity_dialog.png");
    window->findChild<OverlayDialog *>()->reject();
    settle();

    // A fixed start time, so the order list shows the same times on every run.
    const qint64 base = QDateTime(QDate(2025, 3, 7), QTime(12, 5)).toMSecsSinceEpoch();
    struct Seed {
        OrderType type;
        const char *name;
        const char *phone;
        const char *driver;
        double total;
    };
    const std::vector<Seed> seeds = {{OrderType::delivery, "Lina Haddad", "0501112233", "d1", 84.5},
                                     {OrderType::takeaway, "", "", nullptr, 23.0},
                                     {OrderType::dineIn, "Omar Saleh", "0559876543", nullptr, 41.25},
                                     {OrderType::delivery, "", "0521234567", nullptr, 17.8},
                                     {OrderType::takeaway, "Sara", "", nullptr, 9.0}};
    for (size_t i = 0; i < seeds.size(); ++i) {
        TableOrder o;
        // Ids are built from start times ten minutes apart plus a distinct offset per order, so
        // each is unique. For i of 1 the id is base plus 600000 plus 2474.
        o.id = QString::number(base + qint64(i) * 600000 + qint64(i + 1) * 1237);
        // 600000 ms puts the orders ten minutes apart.
        o.startTime = base + qint64(i) * 600000;
        o.orderType = seeds[i].type;
        // Every seed gets an empty table id, the dine-in one included.
        o.tableId = QString();
        o.customerName = QString::fromUtf8(seeds[i].name);
        o.customerPhone = QString::fromUtf8(seeds[i].phone);
        // Only seeds naming a driver get a delivery person id; a null pointer leaves the field
        // unset.
        if (seeds[i].driver) o.deliveryPersonId = QString::fromLatin1(seeds[i].driver);
        o.items = {cartLine("Falafel Wrap", 12.0, 0.6, 2)};
        o.totalAmount = seeds[i].total;
        // Each save is awaited so the orders dialog reads all five.
        wait(TableOrderDB::saveOrder(o));
    }
    showDeliveryOrders();
    shot("active_orders.png");
}

} // namespace

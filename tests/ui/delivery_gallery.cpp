// Grabs the delivery tabs, their dialogs and the KOT options page to PNG for looking at them; not a
// check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='DeliveryGallery*'
#include <QPushButton>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/overlay_dialog.h"
#include "db/kot_option_db.h"
#include "db/table_order_db.h"
#include "gallery_support.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/delivery/delivery_history_tab.h"
#include "screens/delivery/delivery_index.h"
#include "screens/kot/kot_addon.h"

using namespace tillora;

// Fills the stores with sample staff, delivery orders and KOT options, then saves screens with the
// base fixture's shot.
class DeliveryGallery : public test::GalleryTest {
protected:
    // Two active drivers and five orders: three active (two deliveries and one takeaway) and two
    // completed deliveries, one of them settled. An empty driver leaves deliveryPersonId unset.
    void seed() {
        wait(DB::staffs().put("d1", test::staffMap("d1", "karim", "delivery_person")));
        wait(DB::staffs().put("d2", test::staffMap("d2", "yusuf", "delivery_person")));
        const QDateTime day = Clock::now();
        const struct {
            const char *id, *customer, *phone, *driver;
            OrderType type;
            double total;
            bool settled;
            TableOrderStatus status;
        } orders[] = {
            {"1718000001021", "Amira Haddad", "0501234567", "d1", OrderType::delivery, 42.5, false, TableOrderStatus::active},
            {"1718000001034", "", "", "", OrderType::delivery, 18.0, false, TableOrderStatus::active},
            {"1718000001047", "Chen Wei", "", "", OrderType::takeaway, 12.75, false, TableOrderStatus::active},
            {"1718000001052", "Dalia Noor", "0523344556", "d2", OrderType::delivery, 64.0, true, TableOrderStatus::completed},
            {"1718000001066", "Emil Roth", "", "d1", OrderType::delivery, 23.25, false, TableOrderStatus::completed},
        };
        int minute = 0;
        for (const auto &o : orders) {
            TableOrder order;
            order.id = QString::fromLatin1(o.id);
            order.orderType = o.type;
            order.tableId = o.type == OrderType::delivery ? QStringLiteral("delivery") : QStringLiteral("pickup");
            // Start times step ten minutes apart from an hour before now: -3600, -3000, -2400,
            // -1800 and -1200 seconds.
            order.startTime = day.addSecs(-3600 + 600 * minute++).toMSecsSinceEpoch();
            order.customerName = QString::fromUtf8(o.customer);
            order.customerPhone = QString::fromUtf8(o.phone);
            if (*o.driver) order.deliveryPersonId = QString::fromLatin1(o.driver);
            BillItemModel soup = test::cartLine("Lentil soup", 12.0, 0.6, 2);
            // Every order gets the same three lines. The soup carries its own 2.0 line discount on
            // top of the order's 1.5.
            soup.discount = 2.0;
            order.items = {soup, test::cartLine("Flatbread", 3.0, 0.15, 3), test::cartLine("Mint tea", 4.5, 0.23)};
            order.totalAmount = o.total;
            order.discountAmount = 1.5;
            order.isSettled = o.settled;
            order.status = o.status;
            wait(TableOrderDB::saveOrder(order));
        }
    }
    void closeDialogs() {
        // Rejects every overlay, so the next grab starts from the bare tab.
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
        settle();
    }
};

TEST_F(DeliveryGallery, DISABLED_Grab) {
    seed();
    auto *index = new DeliveryIndex;
    navigator->replaceAll(index);
    shot("delivery_active");

    auto *active = qobject_cast<ActiveOrdersTab *>(index->tabPage(DeliveryIndex::Tab::activeOrders));
    // Each action dialog is opened on the first active order, grabbed, then closed before the next
    // one.
    active->showOrderDetails(active->shownOrders().at(0));
    shot("delivery_order_details");
    closeDialogs();
    active->assignDriver(active->shownOrders().at(0));
    shot("delivery_assign_driver");
    closeDialogs();
    active->markAsDelivered(active->shownOrders().at(0));
    shot("delivery_confirm");
    closeDialogs();

    index->selectTab(DeliveryIndex::Tab::deliveryPersons);
    shot("delivery_persons");
    index->selectTab(DeliveryIndex::Tab::history);
    shot("delivery_history");
    // A damaged staff record is said on the cards that name it and in the checkout's driver list.
    wait(DB::staffs().put("d1", kevra::Value(QStringLiteral("not a staff member"))));
    qobject_cast<DeliveryHistoryTab *>(index->tabPage(DeliveryIndex::Tab::history))->setSelectedDay(Clock::now());
    shot("delivery_history_unreadable_staff");
    showDeliveryCheckout([](const std::optional<AppUser> &) {}, [](const std::optional<AppUser> &) {});
    shot("delivery_checkout_unreadable_staff");
    closeDialogs();
    wait(DB::staffs().put("d1", test::staffMap("d1", "karim", "delivery_person")));

    auto option = [](const char *id, const char *label, double price, const char *parent) {
        KotOption o;
        o.id = QString::fromLatin1(id);
        o.label = QString::fromUtf8(label);
        o.price = price;
        if (*parent) o.parentId = QString::fromLatin1(parent);
        return o;
    };
    // Two parent groups, g1 and g2, whose children link to them by parentId; an empty parent
    // leaves parentId unset.
    wait(KotOptionDB::saveAll({option("g1", "Extras", 0, ""), option("g2", "Sugar level", 0, ""),
                               option("c1", "Extra cheese", 2, "g1"), option("c2", "Olives", 1.5, "g1"),
                               option("c3", "Jalapeños", 1, "g1"), option("c4", "Less sugar", 0, "g2"),
                               option("c5", "No sugar", 0, "g2")}));
    auto *kot = new KotAddon;
    navigator->replaceAll(kot);
    shot("kot_parents");
    // Switches to the Extras group, so its three children are listed.
    kot->selectTab("g1");
    shot("kot_extras");
    kot->showOptionDialog(kot->shownOptions().at(0));
    shot("kot_edit");
    closeDialogs();
}

// One open order, for setting beside the three: the card keeps its width and place.
TEST_F(DeliveryGallery, DISABLED_OneActiveOrder) {
    seed();
    // Completing two of the three active orders leaves only 1718000001021 active.
    for (const char *id : {"1718000001034", "1718000001047"}) {
        TableOrder o = *TableOrderDB::getOrder(QString::fromLatin1(id));
        o.status = TableOrderStatus::completed;
        wait(TableOrderDB::saveOrder(o));
    }
    navigator->replaceAll(new DeliveryIndex);
    shot("delivery_active_one");
}

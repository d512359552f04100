#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/common/delivery_orders.h"
#include "components/common/overlay_dialog.h"
#include "screens/delivery/active_orders_tab.h"

using namespace tillora;
using namespace tillora::test;

namespace {

class DeliveryDialogsTest : public UiTest {
protected:
    DeliveryCheckoutDialog *open() {
        DeliveryCheckoutDialog *d = showDeliveryCheckout(
            [this](const std::optional<AppUser> &u) { saved.push_back(u ? u->id : QStringLiteral("<none>")); },
            [this](const std::optional<AppUser> &u) { printed.push_back(u ? u->id : QStringLiteral("<none>")); });
        settle();
        return d;
    }
    bool isOpen(QWidget *content) {
        settle();
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (d->isVisible() && d->content() == content) return true;
        return false;
    }
    void putStaff(const QString &id, const QString &name, const QString &role, const QString &status = "active") {
        wait(DB::staffs().put(id, staffMap(id, name, role, status)));
    }

    std::vector<QString> saved;
    std::vector<QString> printed;
};

TEST_F(DeliveryDialogsTest, WithoutDriversOnlyCancelWorks) {
    // A cashier and an inactive driver leave the list empty, so both saves stay disabled and
    // clicking them neither calls back nor closes the dialog.
    putStaff("s1", "amira", "cashier");
    putStaff("d9", "idle driver", "delivery_person", "inactive");
    DeliveryCheckoutDialog *d = open();
    EXPECT_TRUE(d->drivers().empty());
    EXPECT_TRUE(visibleTexts(d).contains("No active drivers found"));
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->printAndSaveButton()->isEnabled());
    click(d->saveButton());
    click(d->printAndSaveButton());
    EXPECT_TRUE(isOpen(d));
    click(d->cancelButton());
    EXPECT_FALSE(isOpen(d));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(printed.empty());
}

TEST_F(DeliveryDialogsTest, ChoosingADriverEnablesBothSavesWhichHandItOn) {
    putStaff("d1", "karim", "delivery_person");
    putStaff("s1", "amira", "cashier");
    putStaff("d2", "yusuf", "delivery_person");
    DeliveryCheckoutDialog *d = open();
    ASSERT_EQ(d->drivers().size(), 2u);
    EXPECT_EQ(d->drivers()[0].username, "karim");
    // The doubled ampersand is how a Qt button text shows a literal &.
    EXPECT_EQ(d->printAndSaveButton()->text(), "Print && Save");
    EXPECT_EQ(buttonNamed(d, "Save Order"), d->saveButton());

    click(d->entry(0));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_TRUE(d->printAndSaveButton()->isEnabled());
    EXPECT_TRUE(d->entry(0)->property("chosen").toBool());
    click(d->entry(1));
    EXPECT_FALSE(d->entry(0)->property("chosen").toBool()) << "a later tap replaces the choice";
    EXPECT_TRUE(d->entry(1)->property("chosen").toBool());

    // Both buttons pass on the latest choice, d2, and neither closes the dialog.
    click(d->saveButton());
    click(d->printAndSaveButton());
    EXPECT_EQ(saved, std::vector<QString>{"d2"});
    EXPECT_EQ(printed, std::vector<QString>{"d2"});
    EXPECT_TRUE(isOpen(d)) << "the caller closes it";
    closeDeliveryCheckout(d);
    EXPECT_FALSE(isOpen(d));
}

TEST_F(DeliveryDialogsTest, ATapBesideCallsNoAction) {
    putStaff("d1", "karim", "delivery_person");
    DeliveryCheckoutDialog *d = open();
    click(d->entry(0));
    // A click at (4, 4) lands on the overlay outside the content. It closes the dialog without any
    // callback, even though a driver was chosen.
    QTest::mouseClick(window->findChild<OverlayDialog *>(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(isOpen(d));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(printed.empty());
}

TEST_F(DeliveryDialogsTest, ActiveOrdersDialogFillsMostOfTheWindowAndCloses) {
    showDeliveryOrders();
    settle();
    auto *body = window->findChild<DeliveryOrdersDialog *>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->size(), QSize(1152, 640));
    EXPECT_TRUE(visibleTexts(body).contains("Active Orders"));
    ASSERT_NE(body->tab(), nullptr);
    EXPECT_EQ(body->tab()->emptyLabel()->text(), "No active orders");
    click(buttonNamed(body, "Close"));
    EXPECT_FALSE(isOpen(body));
}

} // namespace

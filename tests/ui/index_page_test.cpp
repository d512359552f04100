/*
 * Tests the main index page's bottom tab bar: which tabs appear for a staff role and the add-on
 * menu switches, which page each tab opens, how the selection behaves as the bar changes, how a
 * table order reaches billing, and that Sync without a back office stays silent. Helpers sign in a
 * staff record with a chosen role, activate add-ons with their menu switch, and read the bar
 * through its visible tab buttons. shownTitle maps the current page's class to the label its tab
 * should carry, so the checks compare pages and tabs by label.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "components/common/labelled_icon_button.h"
#include "components/common/snack_messenger.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "screens/billing/billing.h"
#include "screens/credits/credits_page.h"
#include "screens/customers/customers_index.h"
#include "screens/main/index_page.h"
#include "screens/more/more_index.h"
#include "screens/products/products.h"
#include "screens/settings/settings_page.h"
#include "screens/tables/table_management.h"
#include "screens/main/placeholder_page.h"
#include "screens/reports/sales_reports.h"
#include "screens/sales/sales_index.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Only visible buttons count, so a tab that is hidden but still built does not appear in the list.
QStringList barLabels(const IndexPage *page) {
    QStringList labels;
    for (NavTab tab : page->tabs())
        if (LabelledIconButton *b = page->tabButton(tab); b && b->isVisible()) labels << b->label();
    return labels;
}

// Known screens map to their tab label; any other page must be a PlaceholderPage, which gives its
// own title, and anything else yields an empty string.
QString shownTitle(const IndexPage *page) {
    if (qobject_cast<Billing *>(page->currentPage())) return QStringLiteral("Billing");
    if (qobject_cast<CustomersIndex *>(page->currentPage())) return QStringLiteral("Customers");
    if (qobject_cast<SalesIndex *>(page->currentPage())) return QStringLiteral("Sales");
    if (qobject_cast<SalesReports *>(page->currentPage())) return QStringLiteral("Reports");
    if (qobject_cast<CreditsPage *>(page->currentPage())) return QStringLiteral("Credits");
    if (qobject_cast<TableManagement *>(page->currentPage())) return QStringLiteral("Tables");
    if (qobject_cast<Products *>(page->currentPage())) return QStringLiteral("Products");
    auto *placeholder = qobject_cast<PlaceholderPage *>(page->currentPage());
    return placeholder ? placeholder->title() : QString();
}

// Joins the label of every selected tab, so two selected tabs give a combined string that matches
// no single label.
QString selectedLabel(const IndexPage *page) {
    QString label;
    for (NavTab tab : page->tabs())
        if (page->tabButton(tab)->isSelected()) label += page->tabButton(tab)->label();
    return label;
}

} // namespace

class IndexPageTest : public test::UiTest {
protected:
    // Overwrites staff s1 with the given role and makes it current; the role decides, for example,
    // whether Reports appears.
    void signIn(const char *role) {
        wait(DB::staffs().put("s1", kevra::Map{{Value("id"), Value("s1")},
                                               {Value("username"), Value("amira")},
                                               {Value("pin"), Value("1")},
                                               {Value("role"), Value(role)}}));
        wait(MainDB::setCurrentUserId("s1"));
    }
    // Activates the add-on and sets its menu switch, which by default puts its tab on the bar.
    void showAddon(const char *id, bool inMenu = true) {
        wait(AddonsDB::setAddonActive(id, true));
        wait(AddonsDB::toggleShowInMenu(id, inMenu));
    }
    // Replaces the navigator's stack with a new index page and settles, so the bar is built before
    // checks run.
    IndexPage *showIndex() {
        auto *page = new IndexPage;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // The assert returns from this helper only if the tab has no button; the caller's later checks
    // then report the mismatch.
    void tap(IndexPage *page, NavTab tab) {
        LabelledIconButton *button = page->tabButton(tab);
        ASSERT_NE(button, nullptr) << navTabLabel(tab).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
};

TEST_F(IndexPageTest, TabsFollowTheRoleAndTheMenuSwitches) {
    struct Case {
        const char *role;
        std::vector<const char *> shown; // add-ons shown in the menu
        QStringList bar;
    };
    const std::vector<Case> cases = {
        {"cashier", {}, {"Billing", "Sales", "Products", "Customers", "More", "Settings"}},
        {"manager", {}, {"Billing", "Sales", "Products", "Customers", "Reports", "More", "Settings"}},
        {"manager",
         {addon_ids::credits, addon_ids::delivery, addon_ids::tables},
         {"Billing", "Tables", "Delivery", "Sales", "Products", "Customers", "Credits", "Reports", "More", "Settings"}},
        // Active add-ons without a tab of their own never reach the bar.
        {"cashier", {addon_ids::purchase, addon_ids::kot}, {"Billing", "Sales", "Products", "Customers", "More", "Settings"}},
    };
    // The cases share one store, so activeAddons is deleted first and add-ons from an earlier case
    // do not carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar.join(",").toStdString());
        wait(DB::main().deleteKey("activeAddons"));
        signIn(c.role);
        // Activation alone is enough here: the third case expects Credits, Delivery and Tables on
        // the bar without a menu switch being set.
        for (const char *id : c.shown) wait(AddonsDB::setAddonActive(id, true));
        IndexPage *page = showIndex();
        EXPECT_EQ(barLabels(page), c.bar);
        // Whatever the bar holds, the page opens on Billing with that tab selected.
        EXPECT_EQ(shownTitle(page), "Billing");
        EXPECT_EQ(selectedLabel(page), "Billing");
    }
}

TEST_F(IndexPageTest, EveryTabOpensItsOwnFreshPage) {
    signIn("cashier"); // no "Reports": the later tabs must not be off by one
    IndexPage *page = showIndex();
    // Each tap must leave the old page destroyed and the new one matching its tab label.
    for (NavTab tab : {NavTab::products, NavTab::sales, NavTab::customers}) {
        QPointer<QWidget> before = page->currentPage();
        tap(page, tab);
        EXPECT_EQ(shownTitle(page), navTabLabel(tab));
        EXPECT_EQ(selectedLabel(page), navTabLabel(tab));
        EXPECT_TRUE(before.isNull()) << "the page left behind is discarded";
    }
    QPointer<QWidget> customers = page->currentPage();
    tap(page, NavTab::customers); // the shown tab again keeps its page
    EXPECT_EQ(page->currentPage(), customers.data());

    // More and Settings are their own screens.
    tap(page, NavTab::more);
    EXPECT_NE(qobject_cast<MoreIndex *>(page->currentPage()), nullptr);
    // Leaving Customers for More destroys the Customers page as well.
    EXPECT_TRUE(customers.isNull());
    tap(page, NavTab::settings);
    EXPECT_NE(qobject_cast<SettingsPage *>(page->currentPage()), nullptr);
}

TEST_F(IndexPageTest, ShowInMenuDecidesTheAddonTab) {
    signIn("cashier");
    IndexPage *page = showIndex();
    EXPECT_FALSE(barLabels(page).contains("Tables"));
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    // The test rebuilds the bar itself after activating, then checks the new tab opens its page.
    page->rebuild();
    EXPECT_TRUE(barLabels(page).contains("Tables"));
    tap(page, NavTab::tables);
    EXPECT_EQ(shownTitle(page), "Tables");

    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, false));
    page->rebuild();
    EXPECT_FALSE(barLabels(page).contains("Tables"));
    EXPECT_TRUE(AddonsDB::isAddonActive(addon_ids::tables));
    // The Tables tab was showing, so hiding it falls back to Billing while the add-on itself stays
    // active.
    EXPECT_EQ(shownTitle(page), "Billing");
}

TEST_F(IndexPageTest, SelectionSurvivesABarThatShiftsAndFallsBackWhenItsTabGoes) {
    signIn("manager");
    showAddon(addon_ids::tables);
    showAddon(addon_ids::credits);
    IndexPage *page = showIndex();
    tap(page, NavTab::customers);
    QPointer<QWidget> customers = page->currentPage();

    // Hidden on the More page while the bar is shown: every later tab moves one place left, and the
    // bar follows the switch without a rebuild from outside.
    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, false));
    // No rebuild call here: the bar must react to the menu switch during settle alone.
    settle();
    EXPECT_EQ(barLabels(page), QStringList({"Billing", "Sales", "Products", "Customers", "Credits", "Reports", "More",
                                            "Settings"}));
    EXPECT_EQ(selectedLabel(page), "Customers");
    EXPECT_EQ(page->currentPage(), customers.data()) << "the shown page is kept";
    // Reports moved one place left; tapping it must still open Reports, not the tab now in its old
    // slot.
    tap(page, NavTab::reports);
    EXPECT_EQ(shownTitle(page), "Reports");

    tap(page, NavTab::credits);
    // Deactivating the add-on whose tab is selected removes the button entirely, unlike hiding it,
    // and the selection falls back to Billing.
    wait(AddonsDB::setAddonActive(addon_ids::credits, false));
    settle();
    EXPECT_EQ(page->selectedTab(), NavTab::billing);
    EXPECT_EQ(shownTitle(page), "Billing");
    EXPECT_EQ(selectedLabel(page), "Billing");
    EXPECT_EQ(page->tabButton(NavTab::credits), nullptr);

    // A section asked for after its tab went opens Billing, not whatever sits in its old place.
    page->selectTab(NavTab::tables);
    EXPECT_EQ(shownTitle(page), "Billing");
}

TEST_F(IndexPageTest, TableOrderReachesOneCounterPageOnly) {
    signIn("cashier");
    showAddon(addon_ids::tables);
    IndexPage *page = showIndex();
    tap(page, NavTab::tables);
    TableOrder order;
    order.id = "1712000000000";
    order.tableId = "T4";
    order.items.resize(2);
    // The page must switch to Billing and hand over both items and the order id.
    page->openTableOrder(order);
    EXPECT_EQ(shownTitle(page), "Billing");
    EXPECT_EQ(selectedLabel(page), "Billing");
    auto *billing = qobject_cast<Billing *>(page->currentPage());
    ASSERT_NE(billing, nullptr);
    EXPECT_EQ(billing->items().size(), 2u);
    EXPECT_EQ(billing->cart().orderId, std::optional<QString>("1712000000000"));
    settle();
    // The pending order is cleared once taken, so it cannot be delivered to another billing page.
    EXPECT_FALSE(page->pendingTableOrder().has_value());
    EXPECT_EQ(page->currentPage(), billing) << "taking the order keeps the counter";

    tap(page, NavTab::sales);
    tap(page, NavTab::billing);
    ASSERT_NE(qobject_cast<Billing *>(page->currentPage()), nullptr);
    // Going away and back builds a fresh Billing page with an empty cart, so the order lands on
    // one counter page only.
    EXPECT_TRUE(qobject_cast<Billing *>(page->currentPage())->items().empty());
}

TEST_F(IndexPageTest, SyncWithoutABackOfficeSendsNothingAndShowsNothing) {
    signIn("cashier");
    IndexPage *page = showIndex();
    // With no back office set up, the button keeps its plain Sync label.
    EXPECT_EQ(page->syncButton()->text(), "Sync");
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    settle();
    SnackMessenger *messages = SnackMessenger::of(window.get());
    // A tap shows no snack message and leaves the button enabled for another try.
    EXPECT_TRUE(messages->currentMessage().isEmpty()) << messages->currentMessage().toStdString();
    EXPECT_TRUE(page->syncButton()->isEnabled());
}

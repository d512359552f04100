/*
 * Exercises the More page: its menu tiles follow the active add-on switches in catalogue order
 * with the store always last, each menu id maps to a screen through getWidget, and activating or
 * deactivating an add-on from the store's details dialog rebuilds the menu and chooses what the
 * panel shows. The helpers in the anonymous namespace read the tile names, the selected tile and a
 * short label for the shown screen, so each test can compare plain strings. The fixture stores a
 * cafe shop type before each test and opens a fresh page in place of whatever the navigator held.
 */
#include <QLabel>
#include <QTest>

#include "addon_store_helpers.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "screens/credits/credits_page.h"
#include "screens/main/placeholder_page.h"
#include "screens/export/export_data_addon.h"
#include "screens/more/addons/addons_section.h"
#include "screens/delivery/delivery_index.h"
#include "screens/kot/kot_addon.h"
#include "screens/more/more_index.h"
#include "screens/tables/table_management.h"
#include "screens/purchases/purchase_index.h"
#include "screens/vat_report/vat_report_index.h"
#include "ui_test_support.h"

using namespace tillora;
using tillora::test::freshBarLabels;
using tillora::test::openDetails;
using tillora::test::shownMessage;
using tillora::test::tapCard;

namespace {

QStringList tileNames(const MoreIndex *more) {
    QStringList names;
    for (MoreMenuTile *tile : more->tiles()) names << tile->name();
    return names;
}

// Joins the names of every selected tile, so no selection gives an empty string and two selected
// tiles give both names, and either case fails the comparison.
QString selectedName(const MoreIndex *more) {
    QString name;
    for (MoreMenuTile *tile : more->tiles())
        if (tile->isSelected()) name += tile->name();
    return name;
}

// What the panel shows: a stand-in's title, "store", or the notice text.
QString shownScreen(QWidget *screen) {
    if (auto *placeholder = qobject_cast<PlaceholderPage *>(screen)) return placeholder->title();
    if (qobject_cast<AddonsSection *>(screen)) return "store";
    if (qobject_cast<DeliveryIndex *>(screen)) return "Delivery";
    if (qobject_cast<KotAddon *>(screen)) return "KOT";
    if (qobject_cast<CreditsPage *>(screen)) return "Credits";
    if (qobject_cast<TableManagement *>(screen)) return "Tables";
    if (qobject_cast<ExportDataAddon *>(screen)) return "Export";
    if (qobject_cast<PurchaseIndex *>(screen)) return "Purchase";
    if (qobject_cast<VatReportIndex *>(screen)) return "VAT Report";
    // Screens of no known type fall back to the label named notImplementedText; for example,
    // getWidget("addon-unknown") yields "Module not implemented yet for addon-unknown". A null
    // screen gives an empty string.
    if (auto *notice = screen ? screen->findChild<QLabel *>("notImplementedText") : nullptr) return notice->text();
    return {};
}

} // namespace

class MoreIndexTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        wait(DB::main().put("licenseShopType", kevra::Value("cafe")));
    }
    MoreIndex *showMore() {
        auto *more = new MoreIndex;
        navigator->replaceAll(more);
        settle();
        return more;
    }
    // Clicks the tile at the given position in tiles() order, then settles so the page has reacted
    // before the caller checks it.
    void tapTile(MoreIndex *more, int position) {
        QTest::mouseClick(more->tiles().at(position), Qt::LeftButton);
        settle();
    }
    // Null when the panel shows anything but the store.
    AddonsSection *store(MoreIndex *more) { return qobject_cast<AddonsSection *>(more->currentScreen()); }
};

TEST_F(MoreIndexTest, WithoutActiveAddonsOnlyTheStoreIsListedAndShown) {
    MoreIndex *more = showMore();
    // With no add-on active, the store is the only entry, and it is both selected and shown.
    EXPECT_EQ(tileNames(more), QStringList{"Addons Store"});
    EXPECT_EQ(selectedName(more), "Addons Store");
    EXPECT_EQ(shownScreen(more->currentScreen()), "store");
    EXPECT_EQ(more->menuIds(), QStringList{"addon-manage"});
}

TEST_F(MoreIndexTest, MenuFollowsTheSwitchesInCatalogueOrder) {
    MoreIndex *more = showMore();
    // Activated in reverse catalogue order, yet the menu below lists Tables, Credits, Export, so
    // the order comes from the catalogue and not from the order of activation.
    wait(AddonsDB::setAddonActive(addon_ids::exportData, true));
    wait(AddonsDB::setAddonActive(addon_ids::credits, true));
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    settle();
    EXPECT_EQ(tileNames(more), QStringList({"Tables", "Credits", "Export", "Addons Store"}));
    // Positions are tapped out of order so that each tap moves the selection away from a different
    // tile; position 3 is the store because it follows the three add-ons.
    for (const auto &[position, screen] : std::vector<std::pair<int, QString>>{
             {1, "Credits"}, {3, "store"}, {0, "Tables"}, {2, "Export"}}) {
        tapTile(more, position);
        EXPECT_EQ(shownScreen(more->currentScreen()), screen);
        EXPECT_EQ(selectedName(more), tileNames(more).at(position));
    }
    // A change that keeps the shown entry in place keeps its screen.
    QPointer<QWidget> exportScreen = more->currentScreen();
    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, false));
    settle();
    // A QPointer becomes null if its widget is destroyed, so equality also shows the Export screen
    // was neither rebuilt nor replaced when Tables left the bar.
    EXPECT_EQ(more->currentScreen(), exportScreen.data());
}

TEST_F(MoreIndexTest, EveryEntryHasAScreen) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"addon-tables", "Tables"},
        {"addon-credits", "Credits"},
        {"addon-delivery", "Delivery"},
        {"addon-kot", "KOT"},
        {"addon-export", "Export"},
        {"addon-purchase", "Purchase"},
        {"addon-vat-report", "VAT Report"},
        {"addon-manage", "store"},
        {"addon-digital-menu", "Module not implemented yet for addon-digital-menu"},
        {"addon-unknown", "Module not implemented yet for addon-unknown"},
    };
    for (const auto &[id, screen] : cases) {
        // The test owns each widget getWidget returns and deletes it after reading its label.
        std::unique_ptr<QWidget> widget(MoreIndex::getWidget(id));
        EXPECT_EQ(shownScreen(widget.get()), screen) << id.toStdString();
    }
}

TEST_F(MoreIndexTest, ActivationFromTheStoreShowsTheAddonInTheStoresPlace) {
    MoreIndex *more = showMore();
    // Tables starts inactive, so the toggle in its dialog activates it.
    AddonDetails *details = tapCard(window.get(), store(more), addon_ids::tables);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    // The store that opened the dialog is gone; the dialog still closes and the message still shows.
    EXPECT_EQ(tileNames(more), QStringList({"Tables", "Addons Store"}));
    // Tables takes position 0, the position the store held, and the panel shows it.
    EXPECT_EQ(shownScreen(more->currentScreen()), "Tables");
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_EQ(shownMessage(window.get()), "Tables Activated");
    EXPECT_TRUE(freshBarLabels().contains("Tables"));

    // Off in the menu: the tab goes, the More entry stays.
    tapTile(more, 1);
    // Position 1 is now the store, so tapping it brings back a store to open the Tables card from.
    details = tapCard(window.get(), store(more), addon_ids::tables);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->showInMenuSwitch(), nullptr);
    QTest::mouseClick(details->showInMenuSwitch(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(details->showInMenuSwitch()->isOn());
    EXPECT_FALSE(freshBarLabels().contains("Tables"));
    // Turning the menu switch off leaves the More tiles unchanged; the panel stays on the store
    // because the store's tile was the one selected.
    EXPECT_EQ(tileNames(more), QStringList({"Tables", "Addons Store"}));
    EXPECT_EQ(shownScreen(more->currentScreen()), "store");
}

TEST_F(MoreIndexTest, DeactivatingWhileTheStoreIsLastOfThreeShowsTheFirstEntry) {
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    wait(AddonsDB::setAddonActive(addon_ids::credits, true));
    MoreIndex *more = showMore();
    // With Tables and Credits active, the menu is Tables, Credits, Store, so position 2 selects
    // the store.
    tapTile(more, 2);
    AddonDetails *details = tapCard(window.get(), store(more), addon_ids::credits);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    // After Credits is deactivated, the store's old position no longer exists, and the selection
    // moves to position 0 rather than following the store.
    EXPECT_EQ(tileNames(more), QStringList({"Tables", "Addons Store"}));
    EXPECT_EQ(more->selectedPosition(), 0);
    EXPECT_EQ(selectedName(more), "Tables");
    EXPECT_EQ(shownScreen(more->currentScreen()), "Tables");
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_EQ(shownMessage(window.get()), "Credits Deactivated");
}

TEST_F(MoreIndexTest, PageDestroyedWhileTheToggleIsPendingStillReports) {
    // A QPointer lets the page be deleted while the activation is still pending; it is first taken
    // off screen by replacing the navigator's content.
    QPointer<MoreIndex> more = showMore();
    AddonDetails *details = tapCard(window.get(), store(more), addon_ids::kot);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    navigator->replaceAll(new QWidget); // leaving the More tab
    delete more.data();
    settle();
    // Even with the page gone, the dialog closes, the message is shown and the switch is stored.
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_EQ(shownMessage(window.get()), "KOT Activated");
    EXPECT_TRUE(AddonsDB::isAddonActive(addon_ids::kot));
}

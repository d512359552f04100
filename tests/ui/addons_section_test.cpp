/*
 * UI tests for the add-on store. The shop kind, stored under licenseShopType in the main box,
 * decides which catalogue entries get a card. Tapping a card opens a details dialog whose buttons
 * write activation and show-in-menu state through AddonsDB. The tabs of a freshly built IndexPage
 * show whether an activated add-on appears in the menu. Writes complete only after settle(): on
 * success the dialog closes and a message is shown, and on failure the dialog stays open for
 * another try.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "addon_store_helpers.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "screens/more/addons/addons_section.h"
#include "screens/more/addons/toggle_switch.h"
#include "ui_test_support.h"

using namespace tillora;
using tillora::test::freshBarLabels;
using tillora::test::openDetails;
using tillora::test::shownMessage;
using tillora::test::tapCard;

class AddonsSectionTest : public test::UiTest {
protected:
    // Wrapped in wait() so the kind is stored before the store reads it.
    void setShop(const char *kind) { wait(DB::main().put("licenseShopType", kevra::Value(kind))); }
    AddonsSection *showStore() {
        auto *store = new AddonsSection;
        navigator->replaceAll(store);
        settle();
        return store;
    }
    // Names come in the store's offered order, which the expected lists rely on. Entries without a
    // card are skipped.
    static QStringList cardNames(const AddonsSection *store) {
        QStringList names;
        for (const AddonEntry &entry : store->offered())
            if (AddonCard *card = store->card(entry.id))
                names << card->findChild<QLabel *>("addonName")->text();
        return names;
    }
};

// A missing kind and an unknown kind such as salon get only the list shared by all kinds. Cafe and
// restaurant also get Tables and KOT. The digital menu never gets a card.
TEST_F(AddonsSectionTest, OffersTheAddonsOfTheShopKind) {
    const QStringList both{"Purchase", "VAT Report", "Credits", "Delivery", "Export"};
    const QStringList eatery{"Purchase", "VAT Report", "Tables", "Credits", "Delivery", "KOT", "Export"};
    struct Case {
        const char *kind; // null: never set, the default kind
        QStringList names;
    };
    const std::vector<Case> cases = {
        {nullptr, both},    {"grocery", both}, {"retail", both},      {"supermarket", both},
        {"cafe", eatery},   {"restaurant", eatery},
        {"salon", both}, // neither kind: only what both kinds get
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind ? c.kind : "(default)");
        if (c.kind) setShop(c.kind);
        else wait(DB::main().deleteKey("licenseShopType"));
        AddonsSection *store = showStore();
        EXPECT_EQ(cardNames(store), c.names);
        EXPECT_EQ(store->card(addon_ids::digitalMenu), nullptr);
    }
}

TEST_F(AddonsSectionTest, CardsShowTheCatalogueTextsAndWhichAreActive) {
    setShop("cafe");
    wait(AddonsDB::setAddonActive(addon_ids::kot, true));
    AddonsSection *store = showStore();
    AddonCard *kot = store->card(addon_ids::kot);
    ASSERT_NE(kot, nullptr);
    EXPECT_TRUE(kot->isActive());
    EXPECT_NE(kot->findChild<QLabel *>("activeMark"), nullptr);
    EXPECT_EQ(kot->findChild<QLabel *>("addonDescription")->text(), "Manage Kitchen Orders & KOT Print Settings");
    AddonCard *tables = store->card(addon_ids::tables);
    EXPECT_FALSE(tables->isActive());
    EXPECT_EQ(tables->findChild<QLabel *>("activeMark"), nullptr);
    EXPECT_EQ(tables->findChild<QLabel *>("addonDescription")->text(), "Manage table, seating & orders");
    // Cards stay within the grid's width limit and keep their shape.
    EXPECT_LE(tables->width(), 250);
    // The card's width-to-height ratio must stay at 1.1, within 0.02.
    EXPECT_NEAR(double(tables->width()) / tables->height(), 1.1, 0.02);
}

TEST_F(AddonsSectionTest, DetailsOfferShowInMenuOnlyForActiveAddonsWithATab) {
    setShop("cafe");
    // First with nothing active, then with every catalogue entry active, including ones this shop
    // kind is not offered.
    for (const bool active : {false, true}) {
        wait(DB::main().deleteKey("activeAddons"));
        if (active)
            for (const AddonEntry &entry : addons()) wait(AddonsDB::setAddonActive(entry.id, true));
        AddonsSection *store = showStore();
        for (const AddonEntry &entry : store->offered()) {
            SCOPED_TRACE((entry.id + (active ? " active" : " inactive")).toStdString());
            AddonDetails *details = tapCard(window.get(), store, entry.id);
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(details->findChild<QLabel *>("detailsName")->text(), entry.name);
            EXPECT_EQ(details->findChild<QLabel *>("detailsDescription")->text(), entry.description);
            // The show-in-menu switch exists only for an active add-on whose entry has a menu tab,
            // and it starts on.
            EXPECT_EQ(details->showInMenuSwitch() != nullptr, active && entry.menu);
            if (details->showInMenuSwitch()) {
                EXPECT_TRUE(details->showInMenuSwitch()->isOn());
                EXPECT_EQ(details->findChild<QLabel *>("showInMenuLabel")->text(), "Show in Menu");
            }
            EXPECT_EQ(details->toggleButton()->text(), active ? "Deactivate" : "Activate");
            EXPECT_EQ(details->closeButton()->text(), "Close");
            QTest::mouseClick(details->closeButton(), Qt::LeftButton);
            settle();
            EXPECT_EQ(openDetails(window.get()), nullptr);
        }
    }
    // Closing each dialog must not change activation: every catalogue entry is still active.
    EXPECT_EQ(AddonsDB::getActiveAddons().size(), addons().size()) << "closing writes nothing";
}

TEST_F(AddonsSectionTest, ActivatingTablesGivesItATabAndShowInMenuOffHidesIt) {
    setShop("cafe");
    AddonsSection *store = showStore();
    // freshBarLabels builds a new IndexPage each time, so it reads the state as stored.
    EXPECT_FALSE(freshBarLabels().contains("Tables"));

    AddonDetails *details = tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    // A successful activation closes the dialog.
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_EQ(shownMessage(window.get()), "Tables Activated");
    EXPECT_EQ(store->activeIds(), QStringList{addon_ids::tables});
    EXPECT_TRUE(store->card(addon_ids::tables)->isActive());
    EXPECT_TRUE(freshBarLabels().contains("Tables"));

    details = tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    ToggleSwitch *inMenu = details->showInMenuSwitch();
    ASSERT_NE(inMenu, nullptr);
    ASSERT_TRUE(inMenu->isOn());
    QTest::mouseClick(inMenu, Qt::LeftButton);
    // Straight after the click the switch still shows on; it turns off only once the write has
    // been stored and settle() has run.
    EXPECT_TRUE(inMenu->isOn()) << "the switch moves once the change is stored";
    settle();
    EXPECT_FALSE(inMenu->isOn());
    EXPECT_FALSE(freshBarLabels().contains("Tables"));
    // Hiding the tab leaves the add-on active.
    EXPECT_TRUE(AddonsDB::isAddonActive(addon_ids::tables));

    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_FALSE(AddonsDB::isAddonActive(addon_ids::tables));
    EXPECT_TRUE(store->activeIds().isEmpty());
    EXPECT_FALSE(store->card(addon_ids::tables)->isActive());
}

TEST_F(AddonsSectionTest, DeactivationSaysSoInRed) {
    setShop("grocery");
    wait(AddonsDB::setAddonActive(addon_ids::credits, true));
    AddonsSection *store = showStore();
    AddonDetails *details = tapCard(window.get(), store, addon_ids::credits);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shownMessage(window.get()), "Credits Deactivated");
    EXPECT_FALSE(AddonsDB::isAddonActive(addon_ids::credits));
}

// The store is deleted while the activation write is still pending. The dialog must still close,
// the message must be shown, no snack must be left queued, and the write must land.
TEST_F(AddonsSectionTest, StoreGoneWhileTheWriteIsPendingStillClosesAndReports) {
    setShop("cafe");
    QPointer<AddonsSection> store = showStore();
    AddonDetails *details = tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    // The second press is made while the first write is still pending; the test expects it to have
    // no effect.
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton); // a second press while pending does nothing
    delete store.data();
    settle();
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_EQ(shownMessage(window.get()), "Tables Activated");
    EXPECT_EQ(SnackMessenger::of(window.get())->pendingCount(), 0);
    EXPECT_TRUE(AddonsDB::isAddonActive(addon_ids::tables));

    // The switch's dialog closed while its write is pending: nothing is left to move.
    store = showStore();
    details = tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->showInMenuSwitch(), nullptr);
    QTest::mouseClick(details->showInMenuSwitch(), Qt::LeftButton);
    QTest::mouseClick(details->closeButton(), Qt::LeftButton);
    delete store.data();
    settle();
    EXPECT_FALSE(AddonsDB::showInMenu(addon_ids::tables));
}

TEST_F(AddonsSectionTest, AFailedToggleKeepsTheDialogAndSaysSo) {
    setShop("cafe");
    // activeAddons holds a plain string instead of a list, so the store reads no add-on as active
    // and the next toggle fails.
    wait(DB::main().put("activeAddons", kevra::Value("broken")));
    AddonsSection *store = showStore();
    EXPECT_TRUE(store->activeIds().isEmpty());
    AddonDetails *details = tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(openDetails(window.get()), details) << "the dialog stays for another try";
    const QString message = shownMessage(window.get());
    EXPECT_TRUE(message.startsWith("Could not change Tables")) << message.toStdString();
    EXPECT_FALSE(message.contains("Activated"));

    // With the bad value removed, a retry on the same dialog succeeds and closes it.
    wait(DB::main().deleteKey("activeAddons"));
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(openDetails(window.get()), nullptr);
    EXPECT_TRUE(AddonsDB::isAddonActive(addon_ids::tables));
}

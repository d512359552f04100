// Grabs the More page and the add-on store to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='MoreGallery*'
#include <QApplication>
#include <QDir>
#include <QTest>

#include "addon_store_helpers.h"
#include "app/assets.h"
#include "components/common/theme.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "screens/more/more_index.h"
#include "ui_test_support.h"
#include "gallery_support.h"

using namespace tillora;

class MoreGallery : public test::UiTest {};

TEST_F(MoreGallery, DISABLED_Grab) {
    const QString out = test::brandedShots();
    // The shop type and three active add-ons are stored before the page is built, so the menu
    // holds Tables, Credits and KOT ahead of the store.
    wait(DB::main().put("licenseShopType", kevra::Value("cafe")));
    for (const char *id : {addon_ids::tables, addon_ids::credits, addon_ids::kot})
        wait(AddonsDB::setAddonActive(id, true));

    auto *more = new MoreIndex;
    navigator->replaceAll(more);
    settle();
    // The store is the last menu entry, so its position is the entry count minus one.
    more->select(int(more->menuIds().size()) - 1);
    // The short wait lets the newly selected screen paint before the window is grabbed.
    QTest::qWait(50);
    window->grab().save(out + "/more_store.png");

    auto *store = qobject_cast<AddonsSection *>(more->currentScreen());
    ASSERT_NE(store, nullptr);
    AddonDetails *details = test::tapCard(window.get(), store, addon_ids::tables);
    ASSERT_NE(details, nullptr);
    QTest::qWait(50);
    window->grab().save(out + "/addon_details_active.png");
    QTest::mouseClick(details->closeButton(), Qt::LeftButton);
    settle();

    // Purchase was not activated above, so its details dialog shows the inactive state, and
    // pressing the toggle activates it for the next grab.
    details = test::tapCard(window.get(), store, addon_ids::purchase);
    ASSERT_NE(details, nullptr);
    QTest::qWait(50);
    window->grab().save(out + "/addon_details_inactive.png");
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    settle();
    QTest::qWait(50);
    window->grab().save(out + "/more_after_activation.png");

    more->select(0);
    QTest::qWait(50);
    window->grab().save(out + "/more_tables.png");
    // Clears the application style sheet so later tests in the same process start without it.
    qApp->setStyleSheet(QString());
}

TEST_F(MoreGallery, DISABLED_UnreadableSwitches) {
    const QString out = test::brandedShots();
    wait(DB::main().put("licenseShopType", kevra::Value("cafe")));
    // A string where a map of switches is expected, so the grab shows how the page draws when the
    // switches cannot be read.
    wait(DB::main().put("activeAddons", kevra::Value("not a map")));
    navigator->replaceAll(new MoreIndex);
    settle();
    QTest::qWait(50);
    window->grab().save(out + "/more_unreadable_switches.png");
    qApp->setStyleSheet(QString());
}

/*
 * Checks the add-on catalogue and how AddonsDB keeps activation in the main box's activeAddons
 * value. That value is a map from add-on id to a map holding a menu flag. The tests wait on each
 * asynchronous write before reading it back.
 */
#include "constants/addons.h"
#include "core_test_support.h"
#include "db/addons_db.h"

using namespace tillora;
using namespace tillora::test;

using AddonsTest = CoreTest;

// The catalogue order is fixed and checked as one joined string. The digital menu is neither
// eatery nor retail, and an unknown id gives nullptr.
TEST_F(AddonsTest, CatalogueOrderAndFlags) {
    QStringList ids;
    for (const AddonEntry &e : addons()) ids << e.id;
    EXPECT_EQ(ids.join(","), "addon-purchase,addon-vat-report,addon-tables,addon-credits,addon-delivery,addon-kot,"
                             "addon-digital-menu,addon-export");
    const AddonEntry *menu = findAddon("addon-digital-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->eatery || menu->retail);
    EXPECT_EQ(findAddon("addon-missing"), nullptr);
}

TEST_F(AddonsTest, NothingIsActiveOnAnEmptyBox) {
    EXPECT_TRUE(AddonsDB::getActiveAddons().isEmpty());
    for (const AddonEntry &e : addons()) {
        SCOPED_TRACE(e.id.toStdString());
        EXPECT_FALSE(AddonsDB::isAddonActive(e.id));
        EXPECT_FALSE(AddonsDB::showInMenu(e.id));
    }
}

// Activating an add-on stores a map holding only its catalogue menu flag; after the loop every
// catalogue entry is active.
TEST_F(AddonsTest, ActivationCopiesTheCatalogueMenuFlag) {
    for (const AddonEntry &e : addons()) {
        SCOPED_TRACE(e.id.toStdString());
        wait(AddonsDB::setAddonActive(e.id, true));
        EXPECT_TRUE(AddonsDB::isAddonActive(e.id));
        EXPECT_EQ(AddonsDB::showInMenu(e.id), e.menu);
        EXPECT_EQ(AddonsDB::getActiveAddons().value(Value(e.id)), Value(Map{{Value("menu"), Value(e.menu)}}));
    }
    EXPECT_EQ(AddonsDB::getActiveAddons().size(), addons().size());
}

// Deactivating drops the stored flag, so the menu hiding does not survive. Reactivation copies the
// catalogue flag afresh, and addon-credits shows again.
TEST_F(AddonsTest, DeactivationForgetsTheFlag) {
    wait(AddonsDB::setAddonActive("addon-credits", true));
    wait(AddonsDB::toggleShowInMenu("addon-credits", false));
    EXPECT_FALSE(AddonsDB::showInMenu("addon-credits"));
    wait(AddonsDB::setAddonActive("addon-credits", false));
    EXPECT_FALSE(AddonsDB::isAddonActive("addon-credits"));
    wait(AddonsDB::setAddonActive("addon-credits", true));
    EXPECT_TRUE(AddonsDB::showInMenu("addon-credits"));
}

// An entry holding an empty map or a null value has no menu flag and counts as shown.
TEST_F(AddonsTest, EntryWithoutFlagIsShown) {
    wait(DB::main().put("activeAddons", Map{{Value("addon-kot"), Value(Map())}, {Value("addon-export"), Value()}}));
    EXPECT_TRUE(AddonsDB::showInMenu("addon-kot"));
    EXPECT_TRUE(AddonsDB::showInMenu("addon-export"));
}

// An unknown id throws invalid_argument, and so does toggling the menu of addon-kot, which is not
// active. Neither changes activeAddons.
TEST_F(AddonsTest, RefusedChangesWriteNothing) {
    wait(AddonsDB::setAddonActive("addon-tables", true));
    const Value before = DB::main().get("activeAddons");
    EXPECT_THROW(wait(AddonsDB::setAddonActive("addon-unknown", true)), std::invalid_argument);
    EXPECT_THROW(wait(AddonsDB::toggleShowInMenu("addon-kot", true)), std::invalid_argument);
    EXPECT_EQ(DB::main().get("activeAddons"), before);
}

// A non-map activeAddons value, or a menu flag that is not a bool, makes the reads throw
// RecordError.
TEST_F(AddonsTest, WrongKindsFail) {
    wait(DB::main().put("activeAddons", Value("addon-kot")));
    EXPECT_THROW(AddonsDB::isAddonActive("addon-kot"), RecordError);
    wait(DB::main().put("activeAddons", Map{{Value("addon-kot"), Value(Map{{Value("menu"), Value("yes")}})}}));
    EXPECT_THROW(AddonsDB::showInMenu("addon-kot"), RecordError);
}

/*
 * Drives the KOT options screen through the UI test fixture. Each test shows a KotAddon through
 * the navigator, opens its add or edit form, fills and confirms it, and then checks both the
 * widgets and what KotOptionDB holds. Options with no parentId act as groups: each becomes a tab
 * after the fixed "Parent Items" tab. Options with a parentId are listed as cards on their group's
 * tab. Tests that need data seed the store with KotOptionDB::saveAll before showing the screen,
 * and they wait on the store, not the UI, to know that a save or delete has landed.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "constants/addons.h"
#include "db/kot_option_db.h"
#include "screens/kot/add_edit_kot.h"
#include "screens/kot/kot_addon.h"
#include "screens/more/more_index.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Builds a KotOption from its four fields. Leaving parent empty makes a top-level option, which
// the screen shows as a group tab; a parent id files the option under that group.
KotOption option(const QString &id, const QString &label, double price, std::optional<QString> parent = std::nullopt) {
    KotOption o;
    o.id = id;
    o.label = label;
    o.price = price;
    o.parentId = std::move(parent);
    return o;
}

// Adds helpers to UiTest for showing the screen, finding its open form and submitting it; window,
// navigator, settle, click and visibleTexts come from the base fixture.
class KotAddonTest : public UiTest {
protected:
    // Puts a fresh KotAddon in place of whatever the navigator shows, then settles events so its
    // first layout is done before any widget is read.
    KotAddon *showAddon() {
        auto *addon = new KotAddon;
        navigator->replaceAll(addon);
        settle();
        return addon;
    }
    // Returns the last visible AddEditKot under the window, or null when none is open. A closed
    // form can still exist as a hidden child, so visibility rather than existence decides which
    // one counts.
    AddEditKot *openForm() const {
        AddEditKot *form = nullptr;
        for (AddEditKot *f : window->findChildren<AddEditKot *>())
            if (f->isVisible()) form = f;
        return form;
    }
    // Fills the open form and confirms it; waits for the list to be stored.
    void submit(const QString &label, const QString &price, int parentIndex = -1) {
        AddEditKot *form = openForm();
        ASSERT_NE(form, nullptr);
        form->labelField()->setText(label);
        form->priceField()->setText(price);
        if (parentIndex >= 0) form->parentField()->setCurrentIndex(parentIndex);
        // Counts the stored options before confirming so the wait below can tell when the new row
        // has been written; the save may not have finished when click returns.
        const size_t before = KotOptionDB::getAll().valueOrThrow().size();
        click(form->confirmButton());
        // Polls for up to three seconds, and only growth by exactly one counts, so an edit that
        // rewrites an existing row would time out here; submit is only for adding.
        ASSERT_TRUE(QTest::qWaitFor([&] { return KotOptionDB::getAll().valueOrThrow().size() == before + 1; }, 3000));
        settle();
    }
    // Reads each tab button's text in order; in the tests below this is "Parent Items" followed by
    // one tab per top-level option.
    static QStringList tabLabels(const KotAddon *addon) {
        QStringList labels;
        for (QPushButton *tab : addon->tabButtons()) labels << tab->text();
        return labels;
    }
};

// Starting from an empty store, adds a group on the Parent Items tab and then a child on that
// group's tab, checking the form's defaults and the id format of each.
TEST_F(KotAddonTest, AddsAGroupAndAnOptionUnderIt) {
    KotAddon *addon = showAddon();
    ASSERT_NE(addon->stateView(), nullptr);
    EXPECT_EQ(addon->stateView()->message(), "No KOT Options found.");
    // Checks that MoreIndex maps addon_ids::kot to a widget of this screen's type.
    EXPECT_NE(qobject_cast<KotAddon *>(MoreIndex::getWidget(addon_ids::kot, addon)), nullptr);

    click(addon->addButton());
    settle();
    EXPECT_EQ(openForm()->heading()->text(), "Add KOT Option");
    // On the Parent Items tab the price starts as "0", but on a group's tab it starts as "0.0";
    // the two defaults are asserted separately.
    EXPECT_EQ(openForm()->priceField()->text(), "0");
    EXPECT_EQ(openForm()->parentField()->currentText(), "None");
    submit("Extras", "0");
    ASSERT_EQ(addon->options().size(), 1u);
    const KotOption extras = addon->options()[0];
    // A canonical UUID string is 36 characters long, with the version digit at index 14, so '4'
    // there marks a version 4 id.
    EXPECT_EQ(extras.id.size(), 36) << "a UUID v4 on the parent items tab";
    EXPECT_EQ(extras.id[14], QChar('4'));
    EXPECT_FALSE(extras.parentId.has_value());
    EXPECT_EQ(tabLabels(addon), (QStringList{"Parent Items", "Extras"}));

    // Tab 0 is Parent Items, so index 1 is the Extras group just added; selecting it makes
    // selectedTab hold that group's id.
    click(addon->tabButtons()[1]);
    settle();
    EXPECT_EQ(addon->selectedTab(), extras.id);
    ASSERT_NE(addon->stateView(), nullptr);
    EXPECT_EQ(addon->stateView()->message(), "No items found");

    click(addon->addButton());
    settle();
    EXPECT_EQ(openForm()->heading()->text(), "Add KOT Option");
    EXPECT_EQ(openForm()->parentField()->currentText(), "Extras") << "the tab's parent is chosen";
    EXPECT_EQ(openForm()->priceField()->text(), "0.0");
    submit("Extra cheese", "2.5");
    const std::vector<KotOption> stored = KotOptionDB::getAll().valueOrThrow();
    ASSERT_EQ(stored.size(), 2u);
    // Children get a 26-character ULID instead of a UUID, so the id length alone separates the two
    // kinds.
    EXPECT_EQ(stored[1].id.size(), 26) << "a ULID on a parent's tab";
    EXPECT_EQ(stored[1].parentId, extras.id);
    EXPECT_EQ(stored[1].price, 2.5);
    ASSERT_EQ(addon->cards().size(), 1);
    EXPECT_TRUE(visibleTexts(addon->cards()[0]).contains("Extra cheese"));
    // The kotPrice child marks cards that display a price; the next test checks that group cards
    // lack it.
    EXPECT_NE(addon->cards()[0]->findChild<QWidget *>("kotPrice"), nullptr) << "a child shows its price";
}

// Seeds two groups, a child c1 of g1, and a child c2 whose parent c1 is itself a child. It then
// opens the edit form for each to check the price text, the offered parents and the preselected
// parent.
TEST_F(KotAddonTest, FormPrefillsAndParentChoices) {
    wait(KotOptionDB::saveAll({option("g1", "Extras", 7.0), option("g2", "Sugar", 0.0), option("c1", "Cheese", 2.5, "g1"),
                               option("c2", "Orphan", 1.0, "c1")}));
    KotAddon *addon = showAddon();
    // Only g1 and g2 are top-level, so the Parent Items tab shows two cards; c1 and c2 sit on
    // other tabs.
    ASSERT_EQ(addon->cards().size(), 2);
    EXPECT_EQ(addon->cards()[0]->findChild<QWidget *>("kotPrice"), nullptr) << "a parent shows no price";

    struct Case {
        KotOption start;
        QString price;
        QStringList parents;
        QString parent;
    };
    // parents lists the combo items in order: "None" first, then each top-level option except the
    // one being edited, so a group is never offered as its own parent. For Extras that leaves None
    // and Sugar.
    for (const Case &c : std::vector<Case>{
             {option("g1", "Extras", 7.0), "7.0", {"None", "Sugar"}, "None"},
             {option("g2", "Sugar", 0.0), "0.0", {"None", "Extras"}, "None"},
             {option("c1", "Cheese", 2.5, "g1"), "2.5", {"None", "Extras", "Sugar"}, "Extras"},
             // Its parent is not a top-level option: shown as none, kept unless another is picked.
             {option("c2", "Orphan", 1.0, "c1"), "1.0", {"None", "Extras", "Sugar"}, "None"},
         }) {
        // Passing an option opens the form in edit mode. The returned dialog is rejected after the
        // checks so the next case starts with no visible form.
        OverlayDialog *dialog = addon->showOptionDialog(c.start);
        settle();
        AddEditKot *form = openForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->heading()->text(), "Edit KOT Option");
        // Prices show with at least one decimal: 7 becomes "7.0" and 2.5 stays "2.5".
        EXPECT_EQ(form->priceField()->text(), c.price) << c.start.label.toStdString();
        QStringList parents;
        for (int i = 0; i < form->parentField()->count(); ++i) parents << form->parentField()->itemText(i);
        EXPECT_EQ(parents, c.parents) << c.start.label.toStdString();
        EXPECT_EQ(form->parentField()->currentText(), c.parent);
        dialog->reject();
        settle();
    }

    // Changes only c2's label and leaves the parent combo showing None. The stored parentId must
    // still be c1, so a combo that cannot show a parent does not clear it.
    addon->showOptionDialog(option("c2", "Orphan", 1.0, "c1"));
    settle();
    openForm()->labelField()->setText("Orphan note");
    click(openForm()->confirmButton());
    // Index 3 is c2 because saveAll stored the options in this order, and an edit is expected to
    // keep the row's position.
    ASSERT_TRUE(QTest::qWaitFor([] { return KotOptionDB::getAll().valueOrThrow()[3].label == "Orphan note"; }, 3000));
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[3].parentId, "c1");
}

TEST_F(KotAddonTest, RefusesANegativePriceOnePastTheRangeAndAnEmptyLabel) {
    KotAddon *addon = showAddon();
    // 1000000000 is one cent above the 999,999,999.99 ceiling, the smallest refused value at two
    // decimals. 1e29, 1e308 and the 400-digit string must get the same range message, not another
    // error. 12.30 passes because its second decimal is a trailing zero, while 12.345 has three.
    const struct {
        QString price;
        const char *refusal; // empty: stored
        double stored;
    } cases[] = {
        {"-1", "Price must be 0 or more", 0},
        {"1e308", "Price must be at most 999,999,999.99", 0},
        {"1e29", "Price must be at most 999,999,999.99", 0},
        {QString(400, '9'), "Price must be at most 999,999,999.99", 0},
        {"1000000000", "Price must be at most 999,999,999.99", 0},
        {"999999999.99", "", 999999999.99},
        {"7.5", "", 7.5},
        {"12.345", "Price must have at most 2 decimals", 0}, // named, not rounded later in a cart
        {"12.30", "", 12.3},
        // No finite number, and a comma that is no decimal mark here: named, never taken as 0.
        {"Infinity", "Price must be a finite number", 0},
        {"NaN", "Price must be a finite number", 0},
        {"1,5", "Price: use a point for decimals (1.5, not 1,5)", 0},
    };
    // Each case opens a fresh add dialog with a valid label, so only the price decides the
    // outcome.
    for (const auto &c : cases) {
        // The 400-digit case would flood the trace, so only its first 20 characters are shown.
        SCOPED_TRACE(c.price.left(20).toStdString());
        addon->showOptionDialog();
        settle();
        AddEditKot *form = openForm();
        form->labelField()->setText("Less sugar");
        form->priceField()->setText(c.price);
        click(form->confirmButton());
        settle();
        // An empty refusal means the save must succeed. The store is emptied again so the next
        // case's size check starts from zero.
        if (*c.refusal == 0) {
            ASSERT_EQ(KotOptionDB::getAll().valueOrThrow().size(), 1u);
            EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[0].price, c.stored);
            wait(KotOptionDB::saveAll({}));
            continue;
        }
        // A refused save keeps the form open, shows the refusal text and writes nothing.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->message()->text(), c.refusal);
        EXPECT_TRUE(KotOptionDB::getAll().valueOrThrow().empty());
        enclosingDialog(form)->reject();
        settle();
    }
    addon->showOptionDialog();
    settle();
    AddEditKot *form = openForm();
    // Nothing has been typed, so the label is empty when confirm is clicked.
    click(form->confirmButton());
    settle();
    EXPECT_TRUE(form->isVisible()) << "an empty label holds the form";
    enclosingDialog(form)->reject();
    settle();
    EXPECT_TRUE(KotOptionDB::getAll().valueOrThrow().empty());

    // Spaces are a label, and a price that is no number is 0.
    addon->showOptionDialog();
    settle();
    // submit waits for one new row, so this passes only if a three-space label and a non-numeric
    // price are both accepted, with the price stored as 0, unlike "NaN" or "1,5", which are
    // refused above.
    submit("   ", "abc");
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[0].label, "   ");
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[0].price, 0.0);
}

// Deleting a group through its card's kotDelete button must say how many children go with it, then
// remove the group and both children, leaving only Sugar.
TEST_F(KotAddonTest, DeletingAGroupAsksAndTakesItsOptionsWithIt) {
    wait(KotOptionDB::saveAll({option("g1", "Extras", 0.0), option("c1", "Cheese", 2.0, "g1"),
                               option("c2", "Olives", 1.0, "g1"), option("g2", "Sugar", 0.0)}));
    KotAddon *addon = showAddon();
    ASSERT_EQ(addon->cards().size(), 2);
    // cards()[0] is Extras, the first top-level option stored.
    click(addon->cards()[0]->findChild<QPushButton *>("kotDelete"));
    settle();
    // The last visible OverlayDialog is the confirmation just opened.
    OverlayDialog *confirm = nullptr;
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
        if (d->isVisible()) confirm = d;
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(visibleTexts(confirm).contains("Delete Item"));
    // The count is 2 because both c1 and c2 have parentId g1.
    EXPECT_EQ(confirm->findChild<QLabel *>("deleteQuestion")->text(),
              "Are you sure do you want to delete 'Extras' KOT option? The 2 options under it will be deleted with it.");
    QPushButton *yes = confirm->findChild<QPushButton *>("confirmButton");
    EXPECT_EQ(yes->text(), "Yes, Delete");
    click(yes);
    // Four rows drop to one only if the delete removed both children as well as the group.
    ASSERT_TRUE(QTest::qWaitFor([] { return KotOptionDB::getAll().valueOrThrow().size() == 1; }, 3000));
    settle();
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[0].id, "g2");
    EXPECT_EQ(tabLabels(addon), (QStringList{"Parent Items", "Sugar"}));

    // The counter's notes dialog offers only what is left.
    KotNotesSelectionDialog notes(QString(), [](const KotNotesResult &) {});
    QStringList offered;
    for (const KotOption &o : notes.shownOptions()) offered << o.label;
    EXPECT_EQ(offered, QStringList{"Sugar"});
}

// A child's delete question names only its label, with no count. Deleting the child keeps the
// group's tab selected, which then shows its empty state.
TEST_F(KotAddonTest, DeletingAChildAsksWithTheLabelOnly) {
    wait(KotOptionDB::saveAll({option("g1", "Extras", 0.0), option("c1", "Cheese", 2.0, "g1")}));
    KotAddon *addon = showAddon();
    // selectTab takes the group's id, the same value selectedTab returns.
    addon->selectTab("g1");
    settle();
    ASSERT_EQ(addon->cards().size(), 1);
    // confirmDelete returns the confirmation dialog directly, so no search for a visible
    // OverlayDialog is needed.
    OverlayDialog *confirm = addon->confirmDelete(addon->shownOptions()[0]);
    settle();
    EXPECT_EQ(confirm->findChild<QLabel *>("deleteQuestion")->text(), "Are you sure do you want to delete 'Cheese' KOT option?");
    click(confirm->findChild<QPushButton *>("confirmButton"));
    ASSERT_TRUE(QTest::qWaitFor([] { return KotOptionDB::getAll().valueOrThrow().size() == 1; }, 3000));
    settle();
    // After the delete the screen stays on g1 and does not fall back to Parent Items.
    EXPECT_EQ(addon->selectedTab(), "g1");
    ASSERT_NE(addon->stateView(), nullptr);
    EXPECT_EQ(addon->stateView()->message(), "No items found");
}

} // namespace

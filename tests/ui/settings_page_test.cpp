/*
 * Checks the settings page's navigation and its factory reset panel. Opening the page selects the
 * first of the two tiles, Print, and tapping a tile selects it and shows only its panel. The panel
 * objects are created once with the page and are reused on every switch. The second test opens the
 * factory reset panel and checks its heading, its warning and its four cards laid out left to
 * right in one row. The helpers read tile names, selection flags and label texts found by object
 * name.
 */
#include <QLabel>
#include <QTest>

#include "screens/settings/factory_reset.h"
#include "screens/settings/print_settings.h"
#include "screens/settings/settings_page.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

QStringList tileNames(const SettingsPage *page) {
    QStringList names;
    for (SettingsTile *tile : page->tiles()) names << tile->name();
    return names;
}

QList<bool> selection(const SettingsPage *page) {
    QList<bool> selected;
    for (SettingsTile *tile : page->tiles()) selected << tile->isSelected();
    return selected;
}

// Returns an empty string when no label has that name, so a missing label shows up as a failed
// comparison rather than a crash.
QString labelText(const QWidget *w, const char *name) {
    auto *label = w->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

class SettingsPageTest : public test::UiTest {
protected:
    // settle() runs after the page is swapped in, so the layout is complete before widths and
    // visibility are read.
    SettingsPage *showPage() {
        auto *page = new SettingsPage;
        navigator->replaceAll(page);
        settle();
        return page;
    }
};

TEST_F(SettingsPageTest, OpensOnPrintAndATapShowsThatEntrysPanel) {
    SettingsPage *page = showPage();
    ASSERT_EQ(tileNames(page), QStringList({"Print", "Factory Reset"}));
    // The tile column is expected to be exactly 230 pixels wide.
    EXPECT_EQ(page->tiles()[0]->parentWidget()->width(), 230);

    auto *print = qobject_cast<PrintSettings *>(page->panels()[0]);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(labelText(print, "printTitle"), "Print Settings");
    FactoryReset *reset = page->factoryReset();
    ASSERT_EQ(page->panels()[1], reset);

    struct Step {
        int tap;
        QList<bool> selected;
        bool printShown;
    };
    // A tap of -1 clicks nothing, so the first step checks the state as opened; each later step
    // clicks a tile and then checks the selection and which panel is visible.
    const std::vector<Step> steps = {
        {-1, {true, false}, true}, // as opened
        {1, {false, true}, false},
        {1, {false, true}, false}, // tapping the selected entry again keeps it
        {0, {true, false}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tap);
        if (s.tap >= 0) QTest::mouseClick(page->tiles()[s.tap], Qt::LeftButton);
        settle();
        EXPECT_EQ(selection(page), s.selected);
        EXPECT_EQ(print->isVisible(), s.printShown);
        EXPECT_EQ(reset->isVisible(), !s.printShown);
        // The current panel must be the very object that is visible, not just a panel of the same
        // kind.
        EXPECT_EQ(page->currentPanel(), s.printShown ? static_cast<QWidget *>(print) : reset);
    }
    EXPECT_EQ(page->factoryReset(), reset) << "panels are made once with the page";
}

TEST_F(SettingsPageTest, FactoryResetPanelShowsTheWarningAndTheFourCards) {
    SettingsPage *page = showPage();
    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    settle();
    FactoryReset *reset = page->factoryReset();
    EXPECT_EQ(labelText(reset, "resetHeading"), "Factory Reset & Data Management");
    EXPECT_EQ(labelText(reset, "resetWarningText"),
              "Warning: Actions performed here are irreversible. Please be certain before proceeding.");

    const std::vector<std::pair<QString, QString>> expected = {
        {"Reset Products", "Delete all products and categories"},
        {"Reset Sales", "Delete all sales, bills, and reports"},
        {"Reset Customers", "Delete all registered customers"},
        {"Factory Reset", "Delete everything and start fresh"},
    };
    ASSERT_EQ(reset->cards().size(), qsizetype(expected.size()));
    // Starting at -1 lets a first card at x = 0 pass the strictly-greater check.
    int previousX = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        ResetCard *card = reset->cards()[int(i)];
        EXPECT_EQ(labelText(card, "cardTitle"), expected[i].first);
        EXPECT_EQ(labelText(card, "cardSubtitle"), expected[i].second);
        EXPECT_TRUE(card->isVisible() && card->isEnabled());
        // One row of a five-column grid: left to right, each a fifth of the row or less.
        EXPECT_GT(card->x(), previousX);
        EXPECT_LE(card->width(), reset->width() / 5);
        previousX = card->x();
    }
}

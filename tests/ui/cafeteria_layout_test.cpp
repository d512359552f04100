/*
 * Drives the cafeteria billing layout through the shared CafeteriaTest fixture, which keeps the
 * cart and pushes each new state into the layout. The tests check what the cashier sees: the left
 * and right split, the product strip and grid, search, cart rows, the quantity and price dialogs,
 * totals, and which checkout and add-on buttons appear. Categories, products and add-ons are
 * seeded before makeLayout, and a test that changes an add-on replaces the page and builds a new
 * layout. Clicks go through QTest, and settle() lets queued work finish before anything is
 * checked.
 */
#include <algorithm>
#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "cafeteria_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_action_bar.h"
#include "components/billing_layouts/cafeteria/cafeteria_billing_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_product_area.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "controllers/product_catalogue.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "constants/addons.h"
#include "db/category_db.h"
#include "db/dbs.h"
#include "db/kot_option_db.h"

using namespace tillora;

namespace {

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class CafeteriaLayoutTest : public test::CafeteriaTest {};

TEST_F(CafeteriaLayoutTest, SplitsFiveToTwoOnlyAboveFourteenTwenty) {
    struct Case {
        int width;
        std::pair<int, int> shares;
    };
    makeLayout();
    // At 1420 and below the split is 10:6, so the left part is about 1.67 times the right panel;
    // at 1421 it becomes 5:2, about 2.5 times.
    for (const Case &c : {Case{1420, {10, 6}}, Case{1421, {5, 2}}, Case{1280, {10, 6}}}) {
        SCOPED_TRACE(c.width);
        // Width 1280 is checked after 1421, so the split is also seen to switch back when the
        // window narrows.
        window->resize(c.width, 800);
        settle();
        EXPECT_EQ(layout->split(), c.shares);
        // The measured widths are compared as well as the reported shares, so the split must
        // really reach the geometry and not only the getter.
        const double shown = double(layout->leftPart()->width()) / layout->rightPanel()->width();
        EXPECT_NEAR(shown, double(c.shares.first) / c.shares.second, 0.05);
    }
}

// With no categories and no products, the strip holds only the two fixed lists, All Products
// counts 0 Items, and the section shows its empty view.
TEST_F(CafeteriaLayoutTest, StripStartsWithTheTwoListsAndCountsProducts) {
    makeLayout();
    ASSERT_EQ(layout->productArea()->chips().size(), 2u);
    EXPECT_EQ(layout->productArea()->chips()[0]->text(), "Most Ordered");
    EXPECT_EQ(layout->productArea()->chips()[1]->text(), "All Products");
    EXPECT_EQ(layout->productArea()->chips()[1]->countText(), "0 Items");
    EXPECT_TRUE(layout->productArea()->section()->emptyView()->isVisible());
}

// A damaged category or kitchen option is said where the strip or the notes grid would list it,
// never shown as nothing stored; the counter's fixed lists and free notes still work.
TEST_F(CafeteriaLayoutTest, AnUnreadableCategoryOrKotOptionIsSaidNotShownAsNone) {
    // The KOT add-on is turned on so the action bar has a notes button; without it
    // kotNotesButton() is null.
    activate(addon_ids::kot);
    // Both stored values have the wrong shape: the category is a plain string, and the option list
    // holds a string instead of an option record.
    wait(DB::categories().put("broken", Value("not a category")));
    wait(DB::kotOptions().put(KotOptionDB::kListKey, Value::list({Value("not an option")})));
    makeLayout();
    // open returns the widget to inspect, failure is the prefix some visible label must start
    // with, and nothingStored is the empty-state text that must not appear.
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        QString failure;
        QString nothingStored;
    };
    const Case cases[] = {
        {"category strip", [&]() -> QWidget * { return layout->productArea(); }, "Could not read categories: ", ""},
        {"notes dialog",
         [&]() -> QWidget * {
             // The notes button opens the dialog inside the window, so it is found afterwards with
             // findChild.
             QTest::mouseClick(layout->actionBar()->kotNotesButton(), Qt::LeftButton);
             settle();
             return window->findChild<KotNotesSelectionDialog *>();
         },
         "Could not read the KOT options: ", "No options found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *shown = c.open();
        ASSERT_NE(shown, nullptr);
        QStringList texts;
        // Only labels visible within the window are gathered, so a hidden empty-state label cannot
        // make the check pass or fail.
        for (QLabel *l : shown->findChildren<QLabel *>())
            if (l->isVisibleTo(window.get())) texts << l->text();
        // On failure, every gathered label is printed joined by " | ".
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(c.failure); }))
            << texts.join(" | ").toStdString();
        // The strip has no empty-state wording, so this check runs only for the notes dialog.
        if (!c.nothingStored.isEmpty()) {
            EXPECT_FALSE(texts.contains(c.nothingStored));
        }
    }
    // Even with a broken category, the strip still offers its two fixed lists.
    ASSERT_EQ(layout->productArea()->chips().size(), 2u);
    EXPECT_EQ(layout->productArea()->chips()[1]->text(), "All Products");
}

TEST_F(CafeteriaLayoutTest, CategoryChipShowsItsProductsAndATapAddsToTheCart) {
    Category drinks = Category::create("Drinks");
    Category hidden = Category::create("Old menu");
    hidden.isActive = false;
    wait(CategoryDB::saveCategory(drinks));
    wait(CategoryDB::saveCategory(hidden));
    // Latte, used 5 times, is filed under Drinks; Croissant, used 9 times, has no category.
    product("Latte", 14.0, "L1", drinks.id, 5);
    product("Croissant", 9.0, "C1", std::nullopt, 9);
    makeLayout();

    CafeteriaProductArea *area = layout->productArea();
    // Chips run Most Ordered, All Products, then each active category.
    ASSERT_EQ(area->chips().size(), 3u); // the inactive category is not offered
    EXPECT_EQ(area->chips()[2]->text(), "Drinks");
    EXPECT_EQ(area->chips()[2]->countText(), "1 Items");
    // All Products counts both products, including the uncategorised Croissant.
    EXPECT_EQ(area->chips()[1]->countText(), "2 Items");
    // Most ordered comes first, highest usage first.
    ASSERT_EQ(area->section()->grid()->count(), 2);
    EXPECT_EQ(area->section()->grid()->productAt(0).name, "Croissant");

    // Text is put in the search field first, so the switch below can show that it is dropped.
    area->section()->searchField()->setText("zzz");
    QTest::mouseClick(area->chips()[2], Qt::LeftButton);
    settle();
    // The section is read again after the click because a new section replaces the old one on each
    // selection.
    CategorySection *section = area->section();
    EXPECT_TRUE(area->chips()[2]->isSelected());
    EXPECT_FALSE(area->chips()[0]->isSelected());
    EXPECT_EQ(section->heading()->text(), "Drinks");
    EXPECT_TRUE(section->searchField()->text().isEmpty()); // a fresh section per selection
    ASSERT_EQ(section->grid()->count(), 1);
    EXPECT_EQ(ProductCard::nameText(section->grid()->productAt(0)), "Latte");

    // Two taps on the same tile raise one line to quantity 2 rather than adding a second line;
    // each tap goes through onProductSelected, calculateBill and push.
    QTest::mouseClick(section->grid(), Qt::LeftButton, {}, section->grid()->tileRect(0).center());
    QTest::mouseClick(section->grid(), Qt::LeftButton, {}, section->grid()->tileRect(0).center());
    settle();
    ASSERT_EQ(cart.items.size(), 1u);
    EXPECT_EQ(cart.items[0].name, "Latte");
    EXPECT_EQ(cart.items[0].quantity, 2.0);
    ASSERT_EQ(layout->billingArea()->rows().size(), 1u);
    // The quantity button follows the cart that the fixture pushed back.
    EXPECT_EQ(layout->billingArea()->rows()[0]->quantityButton()->text(), "2");
}

TEST_F(CafeteriaLayoutTest, GridColumnsFollowTheSectionWidth) {
    struct Case {
        int width;
        int columns;
    };
    std::vector<Product> products;
    // Twenty products are enough to fill more than one row even at eight columns.
    for (int i = 0; i < 20; ++i) products.push_back(Product::create(QString("Item %1").arg(i), "", 5.0, 0, {}, 1, ""));
    const auto catalogue = std::make_shared<const CatalogueSnapshot>(std::move(products));
    for (const Case &c : {Case{500, 3}, Case{900, 6}, Case{1300, 8}}) {
        SCOPED_TRACE(c.width);
        // The section is built on its own, outside the layout, so its width is exactly the case
        // width.
        CategorySection section({"all_products", "All Products", "", 20}, catalogue,
                                catalogue->rows(CatalogueSnapshot::Query{}), {});
        section.resize(c.width, 700);
        section.show();
        settle();
        ProductGrid *grid = section.grid();
        // Widths 500, 900 and 1300 give 3, 6 and 8 columns.
        EXPECT_EQ(grid->columns(), c.columns);
        // The last tile of the first row and the first of the second.
        EXPECT_EQ(grid->tileRect(c.columns - 1).top(), grid->tileRect(0).top());
        EXPECT_GT(grid->tileRect(c.columns).top(), grid->tileRect(0).bottom());
        // QRect::right() is left() + width() - 1, so subtracting one more gives the real gap
        // between tiles, which must equal kSpacing.
        EXPECT_EQ(grid->tileRect(1).left() - grid->tileRect(0).right() - 1, ProductGrid::kSpacing);
        // Tiles keep a width to height ratio of 0.85.
        EXPECT_NEAR(double(grid->tileRect(0).width()) / grid->tileRect(0).height(), 0.85, 0.01);
        // The last tile of a row must still fit inside the grid.
        EXPECT_LE(grid->tileRect(c.columns - 1).right(), grid->width());
    }
}

TEST_F(CafeteriaLayoutTest, SearchMatchesNamesInAnyCaseAndBarcodesExactly) {
    // Each product has a different usage count, 3, 2 and 1, which fixes the unfiltered order
    // checked in the last case.
    product("Cola Zero", 6.0, "ABC123", std::nullopt, 3);
    product("Espresso", 8.0, "ESP-1", std::nullopt, 2);
    product("Cold Brew", 12.0, "", std::nullopt, 1);
    makeLayout();
    CategorySection *section = layout->productArea()->section();
    QLineEdit *search = section->searchField();
    // Gives the names in grid order, so both the matching products and their order are compared.
    auto shown = [&] {
        QStringList names;
        for (int i = 0; i < section->grid()->count(); ++i) names << section->grid()->productAt(i).name;
        return names;
    };
    struct Case {
        const char *typed;
        QStringList names;
    };
    // Typed one key at a time, so the narrowing of each step is exercised, then widened again.
    for (const Case &c : {Case{"COL", {"Cola Zero", "Cold Brew"}}, Case{"COLA", {"Cola Zero"}}, Case{"abc", {}},
                          Case{"ABC", {"Cola Zero"}}, Case{"ESP-", {"Espresso"}}, Case{"", {"Cola Zero", "Espresso", "Cold Brew"}}}) {
        SCOPED_TRACE(c.typed);
        // The field is cleared before each case, so every case types from empty.
        search->clear();
        QTest::keyClicks(search, QString::fromLatin1(c.typed));
        settle();
        EXPECT_EQ(shown(), c.names);
        // The empty view and the grid are never shown together.
        EXPECT_EQ(section->emptyView()->isVisible(), c.names.isEmpty());
        EXPECT_EQ(section->grid()->isVisible(), !c.names.isEmpty());
    }
    // No settle follows these edits, so the grid must already match COLA when the backspace
    // returns.
    search->setText("COLAX");
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(shown(), QStringList{"Cola Zero"});
    EXPECT_TRUE(section->emptyView()->findChildren<QLabel *>().size() >= 1);
    // Text with no match must bring up the empty view's "No items match your search" label.
    search->setText("nothing");
    bool found = false;
    for (QLabel *label : section->emptyView()->findChildren<QLabel *>())
        found = found || label->text() == "No items match your search";
    EXPECT_TRUE(found);
}

TEST_F(CafeteriaLayoutTest, PriceLineShowsTaxOnlyForInclusiveStoresAndAlwaysTheOptions) {
    struct Case {
        const char *method;
        QString priceLine;
        QString total;
    };
    // Line price 9.52, tax 0.48, options 1.5 and 0. Inclusive: 9.52 + 0.48 + 1.5 = 11.5, and 11.5
    // x 1.5 = 17.25. Exclusive leaves out tax: 9.52 + 1.5 = 11.02, and 11.02 x 1.5 = 16.53.
    for (const Case &c : {Case{"inclusive", "11.5 x 1.5 = ", "17.25"}, Case{"exclusive", "11.02 x 1.5 = ", "16.53"}}) {
        SCOPED_TRACE(c.method);
        wait(DB::main().put("branchTaxMethod", kevra::Value(QString::fromLatin1(c.method))));
        // The layout is built only once, so in the exclusive case the row must pick up the changed
        // tax method from the pushed cart.
        if (!layout) makeLayout();
        setCart({line("Flat white", 9.52, 0.48, 1.5, {{"Extra shot", 1.5}, {"No foam", 0.0}})});
        ASSERT_EQ(layout->billingArea()->rows().size(), 1u);
        CafeteriaLineRow *row = layout->billingArea()->rows()[0];
        EXPECT_EQ(row->priceLineText(), c.priceLine);
        EXPECT_EQ(row->lineTotal()->findChild<QLabel *>("currencyAmount")->text(), c.total);
        EXPECT_EQ(row->quantityButton()->text(), "1");
        EXPECT_EQ(row->badge()->text(), "1");
        ASSERT_EQ(row->optionLabels().size(), 2u);
        // A priced option shows its price with two decimals after a bullet; a free option shows
        // only its name.
        EXPECT_EQ(row->optionLabels()[0]->text(), QString::fromUtf8("  \u2022 Extra shot (+1.50)"));
        EXPECT_EQ(row->optionLabels()[1]->text(), QString::fromUtf8("  \u2022 No foam"));
        // Emptying and pushing the cart leaves no row behind for the next case.
        cart = {};
        push();
    }
}

TEST_F(CafeteriaLayoutTest, EmptyCartShowsNoItemsSelected) {
    makeLayout();
    EXPECT_TRUE(layout->billingArea()->emptyView()->isVisible());
    EXPECT_TRUE(layout->billingArea()->rows().empty());
    setCart({line("Tea", 3.0, 0.0, 1.0)});
    // Any line at all hides the empty view.
    EXPECT_FALSE(layout->billingArea()->emptyView()->isVisible());
}

TEST_F(CafeteriaLayoutTest, StepperChangesQuantityAndRemovesTheLastOne) {
    Product tea = product("Tea", 3.0);
    makeLayout();
    // One increment gives quantity 1; the second call then sets the quantity to 2.
    cart.items = calculateBill({}, tea, true);
    cart.items = calculateBill(cart.items, tea, false, 2.0);
    push();
    settle();
    // Minus lowers 2 to 1 and plus raises it back; results are read from the fixture's cart,
    // whichever callback the row uses.
    QTest::mouseClick(layout->billingArea()->rows()[0]->minusButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(cart.items.size(), 1u);
    EXPECT_EQ(cart.items[0].quantity, 1.0);
    QTest::mouseClick(layout->billingArea()->rows()[0]->plusButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(cart.items[0].quantity, 2.0);
    // Set back to 1, a minus removes the line altogether, and the billing area returns to its
    // empty view.
    cart.items = calculateBill(cart.items, tea, false, 1.0);
    push();
    settle();
    QTest::mouseClick(layout->billingArea()->rows()[0]->minusButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cart.items.empty());
    EXPECT_TRUE(layout->billingArea()->emptyView()->isVisible());
}

// Returns the last unfinished OverlayDialog among the window's children, or null if none is open;
// dialogs that have finished are skipped.
OverlayDialog *openDialog(QWidget *window) {
    OverlayDialog *found = nullptr;
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
        if (!d->isFinished()) found = d;
    return found;
}

TEST_F(CafeteriaLayoutTest, QuantityDialogIsPrefilledAndIgnoresWhatIsNoPositiveNumber) {
    Product tea = product("Tea", 3.0);
    makeLayout();
    cart.items = calculateBill({}, tea, false, 1.5);
    push();
    settle();
    QTest::mouseClick(layout->billingArea()->rows()[0]->quantityButton(), Qt::LeftButton);
    settle();
    OverlayDialog *dialog = openDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>("keypadField");
    auto *keypad = dialog->findChild<NumericKeypad *>();
    auto *update = dialog->findChild<QPushButton *>("updateButton");
    // The dialog opens with the line's current quantity.
    EXPECT_EQ(field->text(), "1.5");
    EXPECT_FALSE(update->autoDefault());

    // Three backspaces clear "1.5", leaving only ".", which is not a number, so Update keeps the
    // dialog open.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(keypad->key(NumericKeypad::kBackspace), Qt::LeftButton);
    QTest::mouseClick(keypad->key(9), Qt::LeftButton); // "."
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_FALSE(dialog->isFinished());
    // Zero is rejected too, because a quantity must be positive.
    field->setText("0");
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_FALSE(dialog->isFinished());
    // Neither rejected value reached onUpdateQuantity.
    EXPECT_TRUE(quantityCalls.empty());

    field->clear();
    QTest::mouseClick(keypad->key(2), Qt::LeftButton); // "3"
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    ASSERT_EQ(quantityCalls.size(), 1u);
    // The quantity callback is keyed by product id, here tea's.
    EXPECT_EQ(quantityCalls[0], std::make_pair(tea.id, 3.0));
}

TEST_F(CafeteriaLayoutTest, PriceDialogHoldsThePriceWithTaxButWithoutOptions) {
    struct Case {
        const char *method;
        QString prefill;
    };
    makeLayout();
    // Line price 9.52 with tax 0.48: inclusive prefills 9.52 + 0.48 = 10, exclusive prefills 9.52.
    // The 2.0 syrup option is never added.
    for (const Case &c : {Case{"inclusive", "10"}, Case{"exclusive", "9.52"}}) {
        SCOPED_TRACE(c.method);
        wait(DB::main().put("branchTaxMethod", kevra::Value(QString::fromLatin1(c.method))));
        setCart({line("Mocha", 9.52, 0.48, 1.0, {{"Syrup", 2.0}})});
        QTest::mouseClick(layout->billingArea()->rows()[0]->priceLine(), Qt::LeftButton);
        settle();
        OverlayDialog *dialog = openDialog(window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLineEdit *>("keypadField")->text(), c.prefill);
        // Unlike a quantity, a price of zero is accepted and closes the dialog.
        dialog->findChild<QLineEdit *>("keypadField")->setText("0");
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateButton"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isFinished()); // 0 is a price
        settle();
    }
    // One call per case. The fixture only logs prices, so the line stays unchanged for the next
    // case.
    ASSERT_EQ(priceCalls.size(), 2u);
    // The price callback is keyed by the cart line's id, not the product's.
    EXPECT_EQ(priceCalls[1], std::make_pair(cart.items[0].id, 0.0));

    // A third decimal is named and stays in the field; the price is not rounded to it.
    QTest::mouseClick(layout->billingArea()->rows()[0]->priceLine(), Qt::LeftButton);
    settle();
    OverlayDialog *dialog = openDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>("keypadField");
    field->setText("9.525");
    QTest::mouseClick(dialog->findChild<QPushButton *>("updateButton"), Qt::LeftButton);
    settle();
    // The dialog stays open, the text is kept, a snack explains why, and no third price call is
    // made.
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(field->text(), "9.525");
    EXPECT_EQ(SnackMessenger::of(window.get())->currentMessage(), "New Price must have at most 2 decimals");
    EXPECT_EQ(priceCalls.size(), 2u);
}

TEST_F(CafeteriaLayoutTest, TotalsIncludeKitchenOptions) {
    makeLayout();
    setCart({line("Cappuccino", 10.0, 0.5, 2.0, {{"Oat milk", 1.5}})});
    CafeteriaCheckoutArea *checkout = layout->checkoutArea();
    // Subtotal (10 + 1.5) x 2 = 23 includes the option; tax 0.5 x 2 = 1; payable 24. Whole amounts
    // are shown without decimals.
    EXPECT_EQ(checkout->subtotalLabel()->text(), "23");
    EXPECT_EQ(checkout->taxLabel()->text(), "1");
    EXPECT_EQ(checkout->payableLabel()->text(), "24");
    bool netPayable = false;
    for (QLabel *label : checkout->findChildren<QLabel *>()) netPayable = netPayable || label->text() == "Net Payable";
    EXPECT_TRUE(netPayable);
}

TEST_F(CafeteriaLayoutTest, ButtonsFollowTheTablesAddOnAndTheOrderType) {
    struct Case {
        bool tables;
        OrderType type;
        bool saveAndCheckout;
        bool saveEnabled; // with items and no table
    };
    // Without the tables add-on, dine-in and takeaway offer only Create Order. Every other
    // combination offers Save and Checkout, and with no table chosen Save is enabled only for
    // delivery.
    const std::vector<Case> cases = {
        {false, OrderType::dineIn, false, false},   {false, OrderType::takeaway, false, false},
        {false, OrderType::delivery, true, true},   {true, OrderType::dineIn, true, false},
        {true, OrderType::takeaway, true, false},   {true, OrderType::delivery, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.tables).arg(orderTypeLabel(c.type)).toStdString());
        wait(AddonsDB::setAddonActive(QString::fromLatin1(addon_ids::tables), c.tables));
        // The old page is replaced and the pointer cleared, so the add-on change is seen by a
        // newly built layout and nothing is pushed to the replaced page.
        navigator->replaceAll(new QWidget);
        layout = nullptr;
        makeLayout();
        setCart({line("Tea", 3.0, 0.0, 1.0)});
        CafeteriaCheckoutArea *area = layout->checkoutArea();
        QTest::mouseClick(area->chip(c.type), Qt::LeftButton);
        settle();
        EXPECT_EQ(layout->orderType(), c.type);
        EXPECT_EQ(area->saveButton()->isVisible(), c.saveAndCheckout);
        EXPECT_EQ(area->checkoutButton()->isVisible(), c.saveAndCheckout);
        EXPECT_EQ(area->createOrderButton()->isVisible(), !c.saveAndCheckout);
        if (c.saveAndCheckout) {
            EXPECT_EQ(area->saveButton()->isEnabled(), c.saveEnabled);
        }
        // The table bar exists only while the tables add-on is active.
        EXPECT_EQ(layout->billingArea()->tableBar() != nullptr, c.tables);
        if (c.tables) {
            EXPECT_TRUE(layout->billingArea()->clearOrderButton()->isVisible());
            EXPECT_EQ(layout->billingArea()->tableLabel()->text(), "Select Table");
        }
    }
}

TEST_F(CafeteriaLayoutTest, ChipsAreLabelledAndAnEmptyCartDisablesTheButtons) {
    makeLayout();
    CafeteriaCheckoutArea *area = layout->checkoutArea();
    // The dine-in chip reads "Dinein", written as one word.
    EXPECT_EQ(area->chip(OrderType::dineIn)->text(), "Dinein");
    EXPECT_EQ(area->chip(OrderType::takeaway)->text(), "Takeaway");
    EXPECT_EQ(area->chip(OrderType::delivery)->text(), "Delivery");
    // With an empty cart, Create Order is disabled, and so are Save and Checkout once delivery is
    // chosen.
    EXPECT_FALSE(area->createOrderButton()->isEnabled());
    QTest::mouseClick(area->chip(OrderType::delivery), Qt::LeftButton);
    EXPECT_FALSE(area->saveButton()->isEnabled());
    EXPECT_FALSE(area->checkoutButton()->isEnabled());
    // startCheckout is called directly, past the disabled buttons, so the layout itself must
    // refuse an empty order with a message.
    layout->startCheckout();
    settle();
    EXPECT_EQ(messages, QStringList{"No items in order"});
}

TEST_F(CafeteriaLayoutTest, TableBarShowsTheTableAndHidesClearOrderWhileOneIsChosen) {
    activate(addon_ids::tables);
    makeLayout();
    RestaurantTable t1;
    t1.id = "1700000000001";
    t1.name = "T1";
    // The cart arrives with a table already chosen.
    setCart({line("Tea", 3.0, 0.0, 1.0)}, t1);
    CafeteriaBillingArea *area = layout->billingArea();
    EXPECT_EQ(area->tableLabel()->text(), "T1");
    EXPECT_TRUE(area->removeTableButton()->isVisible());
    EXPECT_EQ(area->removeTableButton()->toolTip(), "Remove Table");
    // Clear Order is hidden while a table is chosen.
    EXPECT_FALSE(area->clearOrderButton()->isVisible());
    // Removing the table goes through the cart callbacks, so cart.selectedTable is read from the
    // fixture.
    QTest::mouseClick(area->removeTableButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(cart.selectedTable.has_value());
    EXPECT_EQ(area->tableLabel()->text(), "Select Table");
    EXPECT_TRUE(area->clearOrderButton()->isVisible());

    CustomerModel guest = CustomerModel::create("Mira Holt", "0501", "", "", "", CustomerType::individual,
                                                CustomerStatus::active);
    // A chosen customer also hides Clear Order, and its name replaces "Customer" on the action bar
    // button.
    layout->setCustomer(guest);
    EXPECT_FALSE(area->clearOrderButton()->isVisible());
    EXPECT_EQ(layout->actionBar()->customerButton()->text(), "Mira Holt");
    layout->setCustomer(std::nullopt);
    EXPECT_EQ(layout->actionBar()->customerButton()->text(), "Customer");
    // With no table and no customer, Clear Order empties the whole cart.
    QTest::mouseClick(area->clearOrderButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cart.items.empty());
}

TEST_F(CafeteriaLayoutTest, ActionBarOffersAddOnButtonsOnlyWhenActive) {
    makeLayout();
    // Without their add-ons the delivery and KOT buttons do not exist at all, while Open Drawer is
    // always there.
    EXPECT_EQ(layout->actionBar()->deliveryOrdersButton(), nullptr);
    EXPECT_EQ(layout->actionBar()->kotNotesButton(), nullptr);
    EXPECT_EQ(layout->actionBar()->openDrawerButton()->text(), "Open Drawer");
    // The first page is replaced before add-ons change, so the second layout is built with both
    // active.
    navigator->replaceAll(new QWidget);
    activate(addon_ids::delivery);
    activate(addon_ids::kot);
    makeLayout();
    ASSERT_NE(layout->actionBar()->deliveryOrdersButton(), nullptr);
    EXPECT_EQ(layout->actionBar()->deliveryOrdersButton()->text(), "Delivery Orders");
    ASSERT_NE(layout->actionBar()->kotNotesButton(), nullptr);
    EXPECT_EQ(layout->actionBar()->kotNotesButton()->text(), "KOT Notes");
}

TEST_F(CafeteriaLayoutTest, OpenDrawerWithoutAPrinterSaysSo) {
    makeLayout();
    QTest::mouseClick(layout->actionBar()->openDrawerButton(), Qt::LeftButton);
    // The message is polled with waitUntil rather than checked right after the click.
    EXPECT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"No printer configured"});
}

} // namespace

/*
 * Drives the product and category forms through the test window as a user would. Each test opens a
 * form through addProduct, editProduct, showAddCategory or showEditCategory and finds it among the
 * window's visible children. It then types into fields, presses buttons, and checks the form's
 * messages, the snack message and what ProductDB or CategoryDB hold. Seed rows are stored through
 * wait before a form opens, so the form sees them. Several tests switch QLocale's default and
 * restore it at the end. Two tests close a database so that the next write fails.
 */
#include <cmath>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "components/common/submit_button.h"
#include "components/common/theme.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "screens/products/category_form.h"
#include "screens/products/product_form.h"
#include "ui_test_support.h"

using namespace tillora;

// Helpers that seed the databases and find, fill and press the forms shown in the test window.
class ProductFormsTest : public test::UiTest {
protected:
    // Waits for the save so that a form opened next can list the category. The returned copy
    // carries the id that a product's category is compared against.
    Category storedCategory(const QString &name) {
        Category c = Category::create(name);
        wait(CategoryDB::saveCategory(c));
        return c;
    }
    // Seeds a product with price 12.5, cost 8 and stock 4, which the edit test expects back as
    // "12.50", "8.00" and "4". The change callback may alter any field before the save, and the
    // call blocks until the row is stored.
    Product storedProduct(const QString &name, const std::function<void(Product &)> &change = {}) {
        Product p = Product::create(name, "111", 12.5, 8, QString(), 4, QString());
        if (change) change(p);
        wait(ProductDB::saveProduct(p));
        return p;
    }
    // Checks visibility rather than existence, so a form that has been hidden counts as not shown;
    // gives nullptr when none is visible.
    template <typename Form>
    Form *shownForm() {
        for (Form *form : window->findChildren<Form *>())
            if (form->isVisible()) return form;
        return nullptr;
    }
    // The confirmation is found by object name, so any visible widget named "deleteConfirmation"
    // qualifies.
    QWidget *shownConfirmation() {
        for (QWidget *w : window->findChildren<QWidget *>("deleteConfirmation"))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Settling after each click lets the click's effects run before the next check reads the form
    // or a database.
    void press(QAbstractButton *button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Clearing first makes the field hold exactly text. keyClicks goes through the field's key
    // handling, so any filter on the field acts as it would for a cashier.
    void type(QLineEdit *field, const QString &text) {
        field->clear();
        QTest::keyClicks(field, text);
    }
    QString message() { return SnackMessenger::of(window.get())->currentMessage(); }
    // False when no pill is shown; otherwise true only when the pill's style sheet contains the
    // failure colour's CSS.
    bool messageIsRed() {
        QFrame *pill = SnackMessenger::of(window.get())->currentPill();
        return pill && pill->styleSheet().contains(theme::css(theme::failure()));
    }
};

TEST_F(ProductFormsTest, AddingChecksTheRequiredFieldsThenStoresTheProductOnce) {
    const Category drinks = storedCategory("Drinks");
    std::vector<Product> added;
    // The add form gets the stored categories, a callback that records every product handed back,
    // and drinks as the preselected category.
    addProduct(CategoryDB::getAllCategories().valueOrThrow(), [&](const Product &p) { added.push_back(p); }, drinks.id);
    settle();
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Add New Product");
    EXPECT_EQ(form->unitField()->currentText(), "Piece");
    EXPECT_EQ(form->taxTypeField()->currentText(), "Default Tax");
    EXPECT_EQ(form->categoryField()->currentText(), "Drinks"); // the screen's selected category
    // With Default Tax the rate is not asked for, so its field is disabled until a custom tax type
    // is chosen.
    EXPECT_FALSE(form->taxRateField()->isEnabled());

    // An empty submit names both required fields in this order and writes nothing.
    press(form->submitButton());
    EXPECT_EQ(form->messages(), (QStringList{"Please enter a product name", "Please enter a selling price"}));
    // The tax type is chosen by item data, and "custom" makes the rate a required field.
    form->taxTypeField()->setCurrentIndex(form->taxTypeField()->findData("custom"));
    EXPECT_TRUE(form->taxRateField()->isEnabled());
    press(form->submitButton());
    EXPECT_TRUE(form->messages().contains("Please enter a tax rate"));
    EXPECT_TRUE(ProductDB::getAllProducts().valueOrThrow().empty());

    // The padded name is stored trimmed as "Fresh milk".
    type(form->nameField(), "  Fresh milk ");
    type(form->priceField(), "4.755"); // kept as typed, then named
    EXPECT_EQ(form->priceField()->text(), "4.755");
    // 4.755 has three decimals, so it is refused rather than rounded to 4.76.
    press(form->submitButton());
    EXPECT_TRUE(form->messages().contains("Selling Price must have at most 2 decimals"));
    type(form->priceField(), "4.75");
    // The barcode is trimmed but stays text, so its leading zeros survive as "00123".
    type(form->barcodeField(), " 00123 ");
    type(form->taxRateField(), "5");
    type(form->stockField(), "7.5"); // taken as typed, then refused
    EXPECT_EQ(form->stockField()->text(), "7.5");
    press(form->submitButton());
    EXPECT_EQ(form->messages(), QStringList{"Stock must be a whole number"});
    EXPECT_TRUE(ProductDB::getAllProducts().valueOrThrow().empty());
    type(form->stockField(), "75");
    // Two presses before the write completes store one product.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    settle();
    const auto stored = ProductDB::getAllProducts().valueOrThrow();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Fresh milk");
    EXPECT_EQ(stored[0].price, 4.75);
    EXPECT_EQ(stored[0].stock, 75);
    EXPECT_EQ(stored[0].barcode, "00123");
    EXPECT_EQ(stored[0].category, drinks.id);
    // The unit shown as "Piece" is stored as its data value "pc".
    EXPECT_EQ(stored[0].weightUnit, "pc");
    EXPECT_EQ(stored[0].tax, 5.0);
    // Minimum stock was never typed, so 5 is what the form stores when the field is left alone.
    EXPECT_EQ(stored[0].minStockAlert, 5);
    ASSERT_EQ(added.size(), 1u);
    // The callback receives the same product that was stored, and only once despite the double
    // press.
    EXPECT_EQ(added[0], stored[0]);
    EXPECT_EQ(shownForm<ProductForm>(), nullptr);
    EXPECT_EQ(message(), "Product Added");
}

// Long messages wrap in their columns rather than pushing the right column out of the form.
TEST_F(ProductFormsTest, FieldMessagesKeepBothColumnsInTheForm) {
    // The form opens with no categories, no callbacks and no preselected category.
    addProduct({}, {}, std::nullopt);
    settle();
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    type(form->nameField(), "Goat cheese");
    // Twenty-nine nines exceed the price limit, 2.755 has three decimals and 7.5 is not whole,
    // which gives one message per field.
    type(form->priceField(), QString(29, QLatin1Char('9')));
    type(form->costField(), "2.755");
    type(form->stockField(), "7.5");
    press(form->submitButton());
    ASSERT_EQ(form->messages().size(), 3);
    // The viewport is the part of the scroll area a user sees. Each right-column field's right
    // edge, mapped into it, must lie within its width.
    const QWidget *shown = form->findChild<QScrollArea *>("productFields")->viewport();
    for (const QLineEdit *right : {form->costField(), form->stockField(), form->taxRateField()})
        EXPECT_LE(right->mapTo(shown, QPoint(right->width(), 0)).x(), shown->width()) << right->objectName().toStdString();
}

// The keys a cashier types, each kept in the field as typed (no filter drops a comma or an "e"),
// against the fields' ranges, under a locale that writes decimals with a point.
TEST_F(ProductFormsTest, NumbersPastTheirFieldsRangeAreNamedAndNothingIsStored) {
    // Holds the current default locale so it can be put back after the cases.
    const QLocale before;
    // Under US English a point is the decimal mark and a comma is grouping. For example, "1,000"
    // in stock is refused with the point message rather than read as 1000.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString nines29(29, QLatin1Char('9'));
    const QString nines400(400, QLatin1Char('9'));
    const char *priceLimit = "Selling Price must be at most 999,999,999.99";
    // Each case overwrites one field of an otherwise valid form. An empty refusal means the
    // product must be stored with stored in that field.
    const struct {
        const char *field; // "price", "cost", "stock" or "tax"
        QString typed;
        const char *refusal; // empty: stored
        double stored;
    } cases[] = {
        {"price", nines29, priceLimit, 0},
        {"price", nines400, priceLimit, 0},
        {"price", "1000000000", priceLimit, 0},
        {"price", "999999999.99", "", 999999999.99},
        {"price", "12.345", "Selling Price must have at most 2 decimals", 0}, // named, not rounded
        {"price", "12.340", "", 12.34},
        {"cost", "0.005", "Cost Price must have at most 2 decimals", 0},
        {"tax", "7.125", "Tax Rate must have at most 2 decimals", 0},
        {"price", ".", "Selling Price must be a number", 0}, // never taken as 0
        {"price", "abc", "Selling Price must be a number", 0},
        {"price", "1,5", "Selling Price: use a point for decimals (1.5, not 1,5)", 0}, // never 15
        {"price", "1e308", priceLimit, 0},                                             // never 1308
        {"price", "1e2", "", 100},
        {"price", "inf", "Selling Price must be a finite number", 0},
        {"cost", "NaN", "Cost Price must be a finite number", 0},
        {"cost", "", "", 0}, // an empty cost is 0
        {"stock", "1,000", "Stock Quantity: use a point for decimals (1.5, not 1,5)", 0},
        {"stock", "ten", "Stock Quantity must be a number", 0},
        {"tax", "7,5", "Tax Rate: use a point for decimals (1.5, not 1,5)", 0},
        {"cost", "1000000000.00", "Cost Price must be at most 999,999,999.99", 0},
        {"cost", "0", "", 0},
        {"stock", "1000000001", "Stock Quantity must be at most 1,000,000,000", 0},
        {"stock", "1000000000", "", 1e9},
        {"stock", "7.5", "Stock must be a whole number", 0},
        {"stock", "7.0", "", 7},
        {"tax", "100.01", "Tax Rate must be at most 100", 0},
        {"tax", nines400, "Tax Rate must be at most 100", 0},
        {"tax", "100", "", 100},
        {"tax", "7.5", "", 7.5},
    };
    // Each case opens a fresh form and fills every required field validly: name, price 5 and a
    // custom tax of 5. Only the field under test then holds the case's text.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.left(20).toStdString());
        addProduct({}, {}, std::nullopt);
        settle();
        ProductForm *form = shownForm<ProductForm>();
        ASSERT_NE(form, nullptr);
        type(form->nameField(), "Tea");
        type(form->priceField(), "5");
        form->taxTypeField()->setCurrentIndex(form->taxTypeField()->findData("custom"));
        type(form->taxRateField(), "5");
        // Any field name other than price, cost or stock selects the tax rate field.
        QLineEdit *field = QLatin1String(c.field) == "price" ? form->priceField()
                           : QLatin1String(c.field) == "cost" ? form->costField()
                           : QLatin1String(c.field) == "stock" ? form->stockField()
                                                                 : form->taxRateField();
        type(field, c.typed);
        EXPECT_EQ(field->text(), c.typed); // nothing typed was dropped
        press(form->submitButton());
        const std::vector<Product> stored = ProductDB::getAllProducts().valueOrThrow();
        // A refused case must give exactly one message, store nothing and leave the form open.
        // Cancel then closes it so the next iteration's shownForm finds the new form.
        if (*c.refusal) {
            EXPECT_EQ(form->messages(), QStringList{c.refusal});
            EXPECT_TRUE(stored.empty());
            EXPECT_NE(shownForm<ProductForm>(), nullptr);
            press(form->findChild<QPushButton *>("cancelButton"));
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        const Product &p = stored[0];
        // Tax is optional, and -1 stands in when it is absent, which no tax case expects.
        const double value = QLatin1String(c.field) == "price" ? p.price
                             : QLatin1String(c.field) == "cost" ? p.costPrice
                             : QLatin1String(c.field) == "stock" ? double(p.stock)
                                                                   : p.tax.value_or(-1);
        EXPECT_EQ(value, c.stored);
        // Deleting keeps the table empty, which the next refused case checks.
        wait(ProductDB::deleteProduct(p.id));
    }
    QLocale::setDefault(before);
}

// Where the locale writes decimals with a comma, "1,5" is one and a half in every number field.
TEST_F(ProductFormsTest, UnderACommaLocaleACommaIsTheDecimalMark) {
    // The German locale writes one and a half as "1,5" and groups thousands with a point.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    addProduct({}, {}, std::nullopt);
    settle();
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    type(form->nameField(), "Tea");
    type(form->priceField(), "1,5");
    type(form->costField(), "0,75");
    form->taxTypeField()->setCurrentIndex(form->taxTypeField()->findData("custom"));
    type(form->taxRateField(), "7,5");
    type(form->stockField(), "1.000,5"); // grouping: refused, not read as 1
    press(form->submitButton());
    // Grouped input gets its own message naming both accepted forms, not the point-only message
    // used under US English.
    EXPECT_EQ(form->messages(),
              QStringList{"Stock Quantity: write one decimal mark and no digit grouping (1234.5 or 1234,5)"});
    type(form->stockField(), "12");
    press(form->submitButton());
    const std::vector<Product> stored = ProductDB::getAllProducts().valueOrThrow();
    ASSERT_EQ(stored.size(), 1u);
    // Each comma-written value reaches the database as the number it means: 1,5 as 1.5, 0,75 as
    // 0.75 and 7,5 as 7.5.
    EXPECT_EQ(stored[0].price, 1.5);
    EXPECT_EQ(stored[0].costPrice, 0.75);
    EXPECT_EQ(stored[0].tax, 7.5);
    EXPECT_EQ(stored[0].stock, 12);
    QLocale::setDefault(before);
}

TEST_F(ProductFormsTest, AProductStoredPastTheRangeOpensWithTheMarkAndIsNotSavedAsZero) {
    // Three prices no form range allows: 1e29, infinity and NaN. Each pairs with stock at the
    // largest qint64 value.
    for (const double price : {1e29, double(INFINITY), std::nan("")}) {
        SCOPED_TRACE(price);
        const Product old = storedProduct("Old", [price](Product &p) {
            p.price = price;
            p.stock = 9223372036854775807LL;
        });
        editProduct({}, {}, {}, old);
        settle();
        ProductForm *form = shownForm<ProductForm>();
        ASSERT_NE(form, nullptr);
        // A value past the field's range is shown as the text "out of range" rather than as
        // digits.
        EXPECT_EQ(form->priceField()->text(), "out of range");
        EXPECT_EQ(form->stockField()->text(), "out of range");
        // Submitting the untouched mark is refused with both range messages, and the stored stock
        // is left as it was instead of being written as zero.
        press(form->submitButton());
        EXPECT_EQ(form->messages(), (QStringList{"Selling Price must be at most 999,999,999.99",
                                                 "Stock Quantity must be at most 1,000,000,000"}));
        EXPECT_EQ(ProductDB::getProduct(old.id)->stock, old.stock);
        // Mended by typing good values.
        type(form->priceField(), "4.50");
        type(form->stockField(), "3");
        press(form->submitButton());
        ASSERT_EQ(shownForm<ProductForm>(), nullptr);
        EXPECT_EQ(ProductDB::getProduct(old.id)->price, 4.5);
        EXPECT_EQ(ProductDB::getProduct(old.id)->stock, 3);
    }
}

TEST_F(ProductFormsTest, EditingPrefillsTheFieldsAndKeepsWhatTheFormDoesNotShow) {
    const Category drinks = storedCategory("Drinks");
    // Each stored tax maps to a tax type and a prefilled rate: none gives Default Tax with an
    // empty rate, 0 gives No Tax with "0.0", and 7.5 gives Custom Tax with "7.50".
    const struct {
        std::optional<double> tax;
        const char *type;
        const char *rate;
    } cases[] = {{std::nullopt, "Default Tax", ""}, {0.0, "No Tax", "0.0"}, {7.5, "Custom Tax", "7.50"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The unit "l" is shown as Liter, while usage count and creation time are fields the form
        // does not show. Saving must carry all of them through.
        const Product original = storedProduct("Tea", [&](Product &p) {
            p.tax = c.tax;
            p.category = drinks.id;
            p.weightUnit = "l";
            p.usageCount = 9;
            p.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        });
        std::optional<Product> updated;
        editProduct(CategoryDB::getAllCategories().valueOrThrow(), [&](const Product &p) { updated = p; }, {}, original);
        settle();
        ProductForm *form = shownForm<ProductForm>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Edit Product");
        EXPECT_EQ(form->priceField()->text(), "12.50");
        EXPECT_EQ(form->costField()->text(), "8.00");
        EXPECT_EQ(form->stockField()->text(), "4");
        EXPECT_EQ(form->unitField()->currentText(), "Liter");
        EXPECT_EQ(form->categoryField()->currentText(), "Drinks");
        EXPECT_EQ(form->taxTypeField()->currentText(), c.type);
        EXPECT_EQ(form->taxRateField()->text(), c.rate);
        type(form->nameField(), "Green tea");
        press(form->submitButton());
        ASSERT_TRUE(updated);
        const Product stored = *ProductDB::getProduct(original.id);
        EXPECT_EQ(stored.name, "Green tea");
        // The optional tax is kept as it was, so an absent tax stays absent rather than becoming
        // 0.
        EXPECT_EQ(stored.tax, c.tax);
        EXPECT_EQ(stored.createdAt, original.createdAt);
        EXPECT_EQ(stored.usageCount, 9);
        EXPECT_EQ(message(), "Product Updated");
        // Removed so that each case starts from a table holding only its own product.
        wait(ProductDB::deleteProduct(original.id));
    }
}

// A unit outside the list leaves the unit box with no selection and must be chosen. A category id
// that matches no listed category is written back unchanged.
TEST_F(ProductFormsTest, AnUnknownUnitMustBeChosenAndAnUnlistedCategoryIsKept) {
    const Product imported = storedProduct("Rice", [](Product &p) {
        p.weightUnit = "sack";
        p.category = "GONE";
    });
    editProduct({}, [](const Product &) {}, {}, imported);
    settle();
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->unitField()->currentIndex(), -1);
    press(form->submitButton());
    EXPECT_EQ(form->messages(), QStringList{"Please select a measure unit"});
    form->unitField()->setCurrentIndex(form->unitField()->findData("kg"));
    press(form->submitButton());
    const Product stored = *ProductDB::getProduct(imported.id);
    EXPECT_EQ(stored.weightUnit, "kg");
    EXPECT_EQ(stored.category, "GONE");
}

TEST_F(ProductFormsTest, DeletingAsksFirstAndAFailedWriteKeepsTheFormOpenInRed) {
    const Product tea = storedProduct("Tea");
    QStringList deleted;
    editProduct({}, [](const Product &) {}, [&](const QString &id) { deleted << id; }, tea);
    settle();
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    // Delete asks for confirmation first; cancelling closes the prompt and the product stays.
    press(form->deleteButton());
    QWidget *confirmation = shownConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->findChild<QLabel *>("confirmationText")->text(), "Are you sure you want to delete this product?");
    press(confirmation->findChild<QPushButton *>("cancelButton"));
    EXPECT_EQ(shownConfirmation(), nullptr);
    EXPECT_TRUE(ProductDB::getProduct(tea.id));

    // Confirming deletes the row, passes its id to the callback once and closes the form.
    press(form->deleteButton());
    press(shownConfirmation()->findChild<QPushButton *>("deleteButton"));
    EXPECT_FALSE(ProductDB::getProduct(tea.id));
    EXPECT_EQ(deleted, QStringList{tea.id});
    EXPECT_EQ(shownForm<ProductForm>(), nullptr);
    EXPECT_EQ(message(), "Product Deleted");

    settle();
    // Waits past the snack's lifetime so the failure message checked below is not the earlier
    // "Product Deleted".
    QTest::qWait(SnackMessenger::kDurationMs + 100);
    // Any product handed to this callback fails the test, because the write below cannot succeed.
    addProduct({}, [](const Product &) { ADD_FAILURE() << "nothing was stored"; }, std::nullopt);
    settle();
    form = shownForm<ProductForm>();
    type(form->nameField(), "Milk");
    type(form->priceField(), "3");
    // Closing the products database makes the next save fail.
    wait(DB::products().close());
    press(form->submitButton());
    // After the failed save the same form stays open with a red snack, and its submit button is no
    // longer loading so it can be pressed again.
    EXPECT_EQ(shownForm<ProductForm>(), form);
    EXPECT_TRUE(message().startsWith("Could not save the product: ")) << message().toStdString();
    EXPECT_TRUE(messageIsRed());
    EXPECT_FALSE(form->submitButton()->isLoading());
}

TEST_F(ProductFormsTest, CategoryFormStoresNamesAsTypedAndDeletingUnassignsProducts) {
    std::vector<Category> saved;
    showAddCategory([&](const Category &c) { saved.push_back(c); });
    settle();
    CategoryForm *form = shownForm<CategoryForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Add Category");
    // An add form has no delete button.
    EXPECT_EQ(form->deleteButton(), nullptr);
    press(form->submitButton());
    EXPECT_EQ(form->nameError()->text(), "Please enter a name");
    EXPECT_TRUE(CategoryDB::getAllCategories().valueOrThrow().empty());
    // The category name is stored exactly as typed, spaces included, while the image URL is
    // trimmed.
    type(form->nameField(), " Snacks ");
    type(form->imageField(), "  https://img.test/snacks.jpg ");
    press(form->submitButton());
    ASSERT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), 1u);
    Category snacks = CategoryDB::getAllCategories().valueOrThrow()[0];
    EXPECT_EQ(snacks.name, " Snacks ");
    EXPECT_EQ(snacks.imageUrl, "https://img.test/snacks.jpg");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(shownForm<CategoryForm>(), nullptr);

    // Sets fields the category form does not show, so the edit below can be checked for keeping
    // them and for moving updatedAt forward.
    snacks = snacks.copyWith([](Category &c) {
        c.displayOrder = 3;
        c.usageCount = 7;
        c.createdAt = QDateTime(QDate(2024, 2, 1), QTime(9, 0));
    });
    wait(CategoryDB::saveCategory(snacks));
    // A product in the category, used to see deletion clear its category.
    const Product chips = storedProduct("Chips", [&](Product &p) { p.category = snacks.id; });
    int deletedCalls = 0;
    // The first edit only renames, so its deletion callback must not fire.
    showEditCategory(snacks, [&](const Category &c) { saved.push_back(c); }, [&] { ++deletedCalls; });
    settle();
    form = shownForm<CategoryForm>();
    EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Edit Category");
    EXPECT_EQ(form->nameField()->text(), " Snacks ");
    EXPECT_EQ(form->submitButton()->label(), "Save Changes");
    EXPECT_EQ(form->deleteButton()->toolTip(), "Delete Category");
    type(form->nameField(), "Crisps");
    press(form->submitButton());
    const Category renamed = CategoryDB::getAllCategories().valueOrThrow()[0];
    EXPECT_EQ(renamed.name, "Crisps");
    EXPECT_EQ(renamed.displayOrder, 3);
    EXPECT_EQ(renamed.usageCount, 7);
    EXPECT_EQ(renamed.createdAt, snacks.createdAt);
    EXPECT_GT(renamed.updatedAt, snacks.updatedAt);

    showEditCategory(renamed, [](const Category &) {}, [&] { ++deletedCalls; });
    settle();
    form = shownForm<CategoryForm>();
    press(form->deleteButton());
    ASSERT_NE(shownConfirmation(), nullptr);
    EXPECT_EQ(shownConfirmation()->findChild<QLabel *>("confirmationText")->text(),
              "Are you sure you want to delete this category? Products in this category will be unassigned.");
    // Confirming deletes the category, clears the product's category to an empty string and fires
    // the deletion callback once across both edits.
    press(shownConfirmation()->findChild<QPushButton *>("deleteButton"));
    settle();
    EXPECT_TRUE(CategoryDB::getAllCategories().valueOrThrow().empty());
    EXPECT_EQ(ProductDB::getProduct(chips.id)->category, "");
    EXPECT_EQ(deletedCalls, 1);
    EXPECT_EQ(shownForm<CategoryForm>(), nullptr);
}

TEST_F(ProductFormsTest, CategoryFormShowsAFailedSaveAndStaysOpen) {
    int savedCalls = 0;
    showAddCategory([&](const Category &) { ++savedCalls; });
    settle();
    CategoryForm *form = shownForm<CategoryForm>();
    type(form->nameField(), "Drinks");
    // Closing the categories database makes the save fail. The callback is not called and the form
    // stays open with a red message.
    wait(DB::categories().close());
    press(form->submitButton());
    EXPECT_EQ(savedCalls, 0);
    EXPECT_EQ(shownForm<CategoryForm>(), form);
    EXPECT_TRUE(message().startsWith("Could not save the category: ")) << message().toStdString();
    EXPECT_TRUE(messageIsRed());
}

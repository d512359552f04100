// Grabs the cafeteria counter and its kitchen-notes dialog to PNG for looking at them; not a check.
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CafeteriaGallery*'
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <cstdio>
#include <QTest>

#include "app/assets.h"
#include "components/common/theme.h"
#include "cafeteria_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_product_area.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/common/overlay_dialog.h"
#include "constants/addons.h"
#include "db/category_db.h"
#include "db/dbs.h"
#include "db/kot_option_db.h"
#include "db/table_db.h"
#include "gallery_support.h"

using namespace tillora;

namespace {

class CafeteriaGallery : public test::CafeteriaTest {};

// The currency and the tables, kot and delivery addons are set before any data is made.
TEST_F(CafeteriaGallery, DISABLED_Grab) {
    const QString out = test::brandedShots();
    wait(DB::main().put("branchCurrency", kevra::Value(QString("AED"))));
    activate(addon_ids::tables);
    activate(addon_ids::kot);
    activate(addon_ids::delivery);

    // Ids in the order of making: ids made within one millisecond would order the tiles at random.
    int madeCount = 0;
    // Produces ids such as 01GALLERY0001, padded to four digits, so their text order matches the
    // order of making for up to 9999 ids.
    const auto nextId = [&madeCount] { return QString("01GALLERY%1").arg(++madeCount, 4, 10, QChar('0')); };
    const auto category = [&](const char *name) {
        Category c = Category::create(name);
        c.id = nextId();
        return c;
    };
    // Every gallery product gets the same remaining Product::create arguments; the id is replaced
    // by the next ordered id and the given usage count is set before saving.
    const auto product = [&](const QString &name, double price, const QString &barcode, const std::optional<QString> &in,
                             int64_t usage) {
        Product p = Product::create(name, barcode, price, 0.0, in, 10, QString());
        p.id = nextId();
        p.usageCount = usage;
        wait(ProductDB::saveProduct(p));
        return p;
    };
    Category coffee = category("Coffee");
    Category tea = category("Tea");
    Category pastry = category("Pastries");
    Category cold = category("Cold Drinks");
    for (const Category &c : {coffee, tea, pastry, cold}) wait(CategoryDB::saveCategory(c));
    const std::vector<std::pair<const char *, double>> coffees = {
        {"Espresso", 8}, {"Double Espresso", 11}, {"Cappuccino", 14}, {"Flat White", 15}, {"Caffe Latte", 15},
        {"Spanish Latte with Condensed Milk", 18}, {"Americano", 12}, {"Mocha", 17}, {"Cortado", 13},
        {"Caramel Macchiato", 18.5}, {"Turkish Coffee", 10}, {"Iced Latte", 16}};
    std::vector<Product> made;
    // Coffees get falling usage counts from 40 down, so Espresso has the highest; teas, pastries
    // and cold drinks get 3, 2 and 1.
    int usage = 40;
    // Only the coffees are kept in made, for building the cart below.
    for (const auto &[name, price] : coffees) made.push_back(product(name, price, "", coffee.id, usage--));
    for (const char *name : {"Karak Chai", "Green Tea", "Mint Tea"}) product(name, 6, "", tea.id, 3);
    for (const char *name : {"Butter Croissant", "Cinnamon Roll", "Cheese Danish"}) product(name, 9.5, "", pastry.id, 2);
    for (const char *name : {"Fresh Orange Juice", "Lemon Mint"}) product(name, 13, "", cold.id, 1);

    // Saves an empty option list first, then the gallery's eight options.
    wait(KotOptionDB::saveAll({}));
    KotOption milk{{}, "g-milk", "Milk", 0.0, std::nullopt};
    // oat and vanilla carry g-milk and g-syrup as their parent ids, which puts them inside the
    // Milk and Syrups groups.
    KotOption oat{{}, "oat", "Oat milk", 2.0, QString("g-milk")};
    KotOption shot{{}, "shot", "Extra shot", 3.0, std::nullopt};
    KotOption sugar{{}, "nosugar", "No sugar", 0.0, std::nullopt};
    KotOption hot{{}, "hot", "Extra hot", 0.0, std::nullopt};
    KotOption syrup{{}, "g-syrup", "Syrups", 0.0, std::nullopt};
    KotOption vanilla{{}, "vanilla", "Vanilla", 1.5, QString("g-syrup")};
    KotOption decaf{{}, "decaf", "Decaf", 0.0, std::nullopt};
    wait(KotOptionDB::saveAll({milk, oat, shot, sugar, hot, syrup, vanilla, decaf}));

    RestaurantTable table;
    table.id = "1700000000001";
    table.name = "Terrace 4";
    wait(TableDB::saveTable(table));

    makeLayout();
    layout->productArea()->select(coffee.id);
    settle();
    QTest::qWait(50);
    window->grab().save(QDir(out).filePath("cafeteria_counter_empty.png")); // nothing to order yet
    layout->setCustomer(CustomerModel::create("Mira Holt", "0501234", "", "", "", CustomerType::individual,
                                              CustomerStatus::active));
    // made[2] is Cappuccino, added twice to one line, then made[5], the Spanish latte, and
    // made[0], Espresso.
    cart.items = calculateBill({}, made[2], true);
    cart.items = calculateBill(cart.items, made[2], true);
    cart.items = calculateBill(cart.items, made[5], true);
    cart.items = calculateBill(cart.items, made[0], true);
    // After the swap the order is Cappuccino, Espresso, Spanish latte, so the notes go on the
    // Spanish latte.
    std::swap(cart.items[1], cart.items[2]);
    cart.items[2] = cart.items[2].copyWith({.kotOptions = KotOptions{{"Extra shot", 3.0}, {"No sugar", 0.0}}});
    cart.selectedTable = table;
    // Hands the prepared cart to the layout before the grabs.
    push();

    // The counter is grabbed at two window sizes, each file named by its size, such as
    // cafeteria_counter_1280x800.png.
    for (const QSize size : {QSize(1280, 800), QSize(1600, 900)}) {
        window->resize(size);
        settle();
        QTest::qWait(50);
        window->grab().save(QDir(out).filePath(QString("cafeteria_counter_%1x%2.png").arg(size.width()).arg(size.height())));
    }
    window->resize(1280, 800);
    settle();
    // Picks the shot, the Milk group and Oat milk inside it, then returns to the category view
    // before the grab.
    KotNotesSelectionDialog *dialog = showKotNotesDialog("Less ice, to go", {});
    dialog->onItemSelected(shot);
    dialog->onItemSelected(milk);
    dialog->onItemSelected(oat);
    dialog->showCategories();
    settle();
    QTest::qWait(50);
    window->grab().save(QDir(out).filePath("cafeteria_kot_notes.png"));
}

// The counter when its categories and kitchen options cannot be read.
TEST_F(CafeteriaGallery, DISABLED_UnreadableData) {
    const QString out = test::brandedShots();
    activate(addon_ids::kot);
    product("Espresso", 8, "", std::nullopt, 3);
    // A category entry stored as a plain string instead of a record, so it cannot be read.
    wait(DB::categories().put("broken", kevra::Value(QString("not a category"))));
    // The option list likewise holds a string instead of an option.
    wait(DB::kotOptions().put(KotOptionDB::kListKey, kevra::Value::list({kevra::Value(QString("not an option"))})));
    makeLayout();
    settle();
    QTest::qWait(50);
    window->grab().save(QDir(out).filePath("cafeteria_unreadable_categories.png"));
    showKotNotesDialog(QString(), {});
    settle();
    QTest::qWait(50);
    window->grab().save(QDir(out).filePath("cafeteria_unreadable_kot_options.png"));
    // An option stored with a price out of range, beside a good one, after a tap refused it.
    for (OverlayDialog *open : window->findChildren<OverlayDialog *>()) open->reject();
    settle();
    // Gold leaf's price is NaN, and it is saved beside a valid 3.00 option.
    wait(KotOptionDB::saveAll({KotOption{{}, "gold", "Gold leaf", std::nan(""), std::nullopt},
                               KotOption{{}, "shot", "Extra shot", 3.0, std::nullopt}}));
    KotNotesSelectionDialog *dialog = showKotNotesDialog(QString(), {});
    settle();
    // Taps the first option shown.
    dialog->onItemSelected(dialog->shownOptions().front());
    settle();
    QTest::qWait(50);
    window->grab().save(QDir(out).filePath("cafeteria_kot_option_out_of_range.png"));
}

} // namespace

namespace {

// Prints how long the large-catalogue steps take; a measurement to look at, not a check.
TEST_F(CafeteriaGallery, DISABLED_LargeCatalogue) {
    Category coffee = Category::create("Coffee");
    wait(CategoryDB::saveCategory(coffee));
    std::vector<QFuture<void>> writes;
    // 50,000 products with prices cycling from 5 to 11 by i % 7 and every tenth one in Coffee; all
    // writes start first and are awaited together.
    for (int i = 0; i < 50000; ++i) {
        Product p = Product::create(QString("Product %1").arg(i), QString("BC%1").arg(i), 5.0 + i % 7, 0,
                                    i % 10 == 0 ? std::optional<QString>(coffee.id) : std::nullopt, 1, "");
        writes.push_back(ProductDB::saveProduct(p));
    }
    for (auto &w : writes) wait(w);
    // restart returns the time since the last mark, so each printed line times one step.
    QElapsedTimer t;
    t.start();
    makeLayout();
    std::printf("layout with strip: %lld ms\n", t.restart());
    layout->productArea()->select(QString::fromLatin1(CategoryEntry::kAllProducts));
    settle();
    std::printf("all products section: %lld ms\n", t.restart());
    // The search text grows and then shrinks back to empty; repaint draws the grid at once, so
    // each time includes the drawing.
    for (const char *q : {"1", "12", "123", "1234", "12", ""}) {
        layout->productArea()->section()->searchField()->setText(QString::fromLatin1(q));
        layout->productArea()->section()->grid()->repaint();
        std::printf("search '%s' -> %d shown: %lld ms\n", q, layout->productArea()->section()->grid()->count(), t.restart());
    }
    layout->productArea()->select(coffee.id);
    settle();
    std::printf("category section: %lld ms\n", t.restart());
}

} // namespace

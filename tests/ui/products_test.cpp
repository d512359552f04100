/*
 * Tests the Products screen and its ProductGridModel. The ProductsTest fixture stores categories
 * and products through CategoryDB and ProductDB with fixed ids and creation times. It shows a
 * Products page through the navigator and reads back sidebar rows, shown names, header labels,
 * open forms and snack messages. The model tests build CatalogueSnapshot objects directly and
 * derive changed snapshots from written and deleted ids. They check that the model's exposed
 * pages, counts, dataChanged and modelReset signals follow each snapshot. HeldPool keeps the
 * model's single worker busy, so a test can inspect the model while the rest of a search is still
 * pending, and then release it.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "components/common/submit_button.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "screens/products/category_form.h"
#include "screens/products/category_item.h"
#include "screens/products/import_products_dialog.h"
#include "screens/products/product_card.h"
#include "screens/products/product_form.h"
#include <QSignalSpy>
#include <QThreadPool>

#include <latch>
#include <numeric>

#include "controllers/catalogue_snapshot.h"

#include "screens/products/product_grid_model.h"
#include "screens/products/products.h"
#include "ui_test_support.h"

using namespace tillora;
using products::CategoryItem;

class ProductsTest : public test::UiTest {
protected:
    // Ids in creation order, so the sidebar's store order is the order made here.
    Category category(const QString &name) {
        Category c = Category::create(name);
        // The first call gives "C001", the second "C002". The counter is a fixture member, so each
        // test starts again from "C001".
        c.id = QString("C%1").arg(++categories_, 3, 10, QChar('0'));
        wait(CategoryDB::saveCategory(c));
        return c;
    }
    Product product(const QString &name, const std::optional<QString> &categoryId, int minute,
                    const std::function<void(Product &)> &change = {}) {
        // The barcode is "629" and the minute, so minute 5 gives "6295". The price is 3.5, the
        // stock is 10 and there is no picture.
        Product p = Product::create(name, "629" + QString::number(minute), 3.5, 2, categoryId, 10, QString());
        // A larger minute means a newer product, which is shown earlier. The minute must stay
        // between 0 and 59 for the QTime to be valid.
        p.createdAt = QDateTime(QDate(2024, 6, 1), QTime(10, minute));
        // The change is applied before saving, so overrides such as id, barcode or creation time
        // are what gets stored.
        if (change) change(p);
        wait(ProductDB::saveProduct(p));
        return p;
    }
    Products *showPage() {
        auto *page = new Products;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    static QStringList shownNames(const Products *page) {
        QStringList names;
        for (const Product *p : page->shownProducts()) names << p->name;
        return names;
    }
    static QStringList sidebar(const Products *page) {
        QStringList rows;
        // Each row reads as its label, a space and its count, e.g. "Drinks 2".
        for (CategoryItem *item : page->categoryItems()) rows << item->label() + ' ' + QString::number(item->count());
        return rows;
    }
    static CategoryItem *row(const Products *page, const QString &label) {
        for (CategoryItem *item : page->categoryItems())
            if (item->label() == label) return item;
        return nullptr;
    }
    void clickCell(Products *page, int cell) {
        // Clicks the centre of the cell's rectangle in the grid's viewport. Cell 0 is the add card
        // and products start at cell 1.
        const QRect r = page->grid()->visualRect(page->gridModel()->index(cell));
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, r.center());
        settle();
    }
    template <typename Form>
    Form *shownForm() {
        // Forms closed earlier may still exist hidden, so only a visible one is returned.
        for (Form *form : window->findChildren<Form *>())
            if (form->isVisible()) return form;
        return nullptr;
    }
    QString message() { return SnackMessenger::of(window.get())->currentMessage(); }
    int categories_ = 0;
};

TEST_F(ProductsTest, AnEmptyCatalogueShowsTheAllRowAndTheAddCardOnly) {
    Products *page = showPage();
    EXPECT_EQ(sidebar(page), QStringList{"All Products 0"});
    EXPECT_EQ(page->headerTitle()->text(), "All Products");
    EXPECT_EQ(page->headerCount()->text(), "(0)");
    // The one row is the add card; the model always puts it first.
    EXPECT_EQ(page->gridModel()->rowCount(), 1);
    EXPECT_EQ(page->searchField()->placeholderText(), "Search Products...");
    EXPECT_EQ(page->importButton()->toolTip(), "Import Products");
    EXPECT_TRUE(page->grid()->isVisible());
    EXPECT_FALSE(page->stockLinesHidden());
}

TEST_F(ProductsTest, SidebarCountsTheWholeListAndAnOrphanOnlyUnderAll) {
    const Category drinks = category("Drinks");
    const Category snacks = category("Snacks");
    product("Cola", drinks.id, 1);
    product("Juice", drinks.id, 2);
    // "GONE" names no stored category, so the product is counted under All Products but under no
    // category row.
    product("Lost", QString("GONE"), 3);
    Products *page = showPage();
    EXPECT_EQ(sidebar(page), (QStringList{"All Products 3", "Drinks 2", "Snacks 0"}));
    EXPECT_TRUE(row(page, "All Products")->isSelected());

    QTest::mouseClick(row(page, "Drinks"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->headerTitle()->text(), "Drinks");
    EXPECT_EQ(page->headerCount()->text(), "(2)");
    // Juice was made at minute 2 and Cola at minute 1, so Juice is newer and comes first.
    EXPECT_EQ(shownNames(page), (QStringList{"Juice", "Cola"}));
    EXPECT_TRUE(row(page, "Drinks")->isSelected());
    EXPECT_EQ(sidebar(page), (QStringList{"All Products 3", "Drinks 2", "Snacks 0"})) << "counts ignore the filter";
    QTest::mouseClick(row(page, "All Products"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shownNames(page), (QStringList{"Lost", "Juice", "Cola"}));
}

TEST_F(ProductsTest, SearchMatchesNamesInAnyCaseAndNeverBarcodes) {
    product("Fresh milk", std::nullopt, 1, [](Product &p) { p.barcode = "MILK-1"; });
    // Bread's barcode contains "milk" but its name does not. The search for "MILK" therefore finds
    // only Fresh milk, and "629" finds nothing.
    product("Bread", std::nullopt, 2, [](Product &p) { p.barcode = "629milk"; });
    Products *page = showPage();
    QTest::keyClicks(page->searchField(), "MILK");
    EXPECT_EQ(shownNames(page), QStringList{"Fresh milk"});
    EXPECT_EQ(page->headerCount()->text(), "(1)");
    // Two rows: the add card and the one match.
    EXPECT_EQ(page->gridModel()->rowCount(), 2);
    page->searchField()->clear();
    QTest::keyClicks(page->searchField(), "629");
    EXPECT_TRUE(shownNames(page).isEmpty());
}

TEST_F(ProductsTest, SearchKeepsUpWhenAKeystrokeOrAStoredProductLeavesTheSameRows) {
    product("Rice", std::nullopt, 1);
    product("Red rice", std::nullopt, 2);
    Products *page = showPage();
    QTest::keyClicks(page->searchField(), "r");
    // "r" and then "ri" both match the same two products, so the shown rows must not be left
    // stale.
    QTest::keyClicks(page->searchField(), "i"); // the same two rows
    EXPECT_EQ(shownNames(page), (QStringList{"Red rice", "Rice"}));
    EXPECT_EQ(page->gridModel()->rowCount(), 3);
    // Stored while the page is open with "ri" typed; as the newest product, it joins at the front
    // of the matches.
    product("Wild rice", std::nullopt, 3);
    settle();
    EXPECT_EQ(shownNames(page), (QStringList{"Wild rice", "Red rice", "Rice"}));
    QTest::keyClicks(page->searchField(), "c");
    // "ric" still matches all three, plus the add card makes four rows.
    EXPECT_EQ(page->gridModel()->rowCount(), 4);
    EXPECT_EQ(page->headerCount()->text(), "(3)");
    // Three backspaces empty the field, so "red" is a fresh search that matches only Red rice,
    // shown at model row 1 after the add card.
    for (int i = 0; i < 3; ++i) QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    QTest::keyClicks(page->searchField(), "red");
    EXPECT_EQ(shownNames(page), QStringList{"Red rice"});
    EXPECT_EQ(page->gridModel()->productAt(1)->name, "Red rice");
}

// An edit stored elsewhere keeps the number of cards: the grid is told which cards changed
// instead of being reset, which would lay out every card again.
TEST_F(ProductsTest, AProductEditedElsewhereRedrawsItsCardWithoutLayingOutTheGridAgain) {
    Product tea = product("Tea", std::nullopt, 1);
    product("Coffee", std::nullopt, 2);
    product("Cocoa", std::nullopt, 3);
    Products *page = showPage();
    QSignalSpy resets(page->gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(page->gridModel(), &QAbstractItemModel::dataChanged);
    tea.name = "Green tea";
    // Saving through ProductDB while the page is open stands for an edit made elsewhere. Tea keeps
    // its creation time, so it stays the oldest and last card.
    wait(ProductDB::saveProduct(tea));
    settle();
    EXPECT_EQ(shownNames(page), (QStringList{"Cocoa", "Coffee", "Green tea"}));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    // Tea's card is the last; row 0, the add card, is left alone.
    EXPECT_GE(changes[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 3);
}

namespace {

// Products p00000, p00001, ... made one second apart, the first the newest.
Product numbered(int n, const QString &name) {
    Product p = Product::create(name, QString("B%1").arg(n), 1, 1, std::nullopt, 10, QString());
    // n = 7 gives id "p00007". Creation time is 100000 − n seconds after the base, so each step in
    // n is one second older.
    p.id = QString("p%1").arg(n, 5, 10, QChar('0'));
    p.createdAt = QDateTime(QDate(2024, 6, 1), QTime(0, 0)).addSecs(100000 - n);
    return p;
}

std::shared_ptr<const CatalogueSnapshot> catalogueOf(int count, const std::function<QString(int)> &name) {
    std::vector<Product> all;
    // Products go into the snapshot in the order n = 0, 1, 2 and so on.
    for (int n = 0; n < count; ++n) all.push_back(numbered(n, name(n)));
    return std::make_shared<const CatalogueSnapshot>(std::move(all));
}

std::shared_ptr<const CatalogueSnapshot> changed(const std::shared_ptr<const CatalogueSnapshot> &base,
                                                 std::vector<Product> written, const QStringList &deleted = {}) {
    // Written ids and deleted ids together form the changed set. A deleted id is in the set with
    // no product to go with it.
    QSet<QString> ids(deleted.begin(), deleted.end());
    for (const Product &p : written) ids.insert(p.id);
    return std::make_shared<const CatalogueSnapshot>(*base, ids, std::move(written));
}

QStringList exposedNames(const ProductGridModel &model) {
    QStringList names;
    // Starts at 1 to skip the add card and stops at the exposed row count, so unexposed products
    // are left out.
    for (int row = 1; row < model.rowCount(); ++row) names << model.productAt(row)->name;
    return names;
}

QStringList namesOf(const CatalogueSnapshot &snapshot, const std::vector<int> &rows) {
    QStringList names;
    for (int row : rows) names << snapshot.at(row).name;
    return names;
}

// A pool whose one thread is held until released, so a search's rest waits as long as a test wants.
struct HeldPool {
    HeldPool() {
        // With a single thread whose first task blocks on the latch, every task the model queues
        // waits until release.
        pool.setMaxThreadCount(1);
        pool.start([this] { gate.wait(); });
    }
    // Releases on destruction because QThreadPool's destructor waits for its tasks. gate is
    // declared before pool, so it is still alive while the pool is torn down.
    ~HeldPool() { release(); }
    void release() {
        // A std::latch of count 1 must be counted down only once, so released guards repeat calls.
        if (!released) gate.count_down();
        released = true;
    }
    std::latch gate{1};
    bool released = false;
    QThreadPool pool;
};

} // namespace

TEST(ProductGridModelTest, ExposesTheProductsAPageAtATimeAfterTheAddCard) {
    const int page = ProductGridModel::kPage;
    // 2 × kPage + 50 products fill two full pages and a short third one of 50.
    const auto all = catalogueOf(2 * page + 50, [](int n) { return QString("P%1").arg(n); });
    std::vector<int> rows(size_t(all->size()));
    std::iota(rows.begin(), rows.end(), 0);

    ProductGridModel model;
    model.setRows(all, {}, rows);
    EXPECT_EQ(model.productCount(), all->size());
    // Only the first page is exposed, plus the add card.
    EXPECT_EQ(model.rowCount(), page + 1);
    EXPECT_EQ(model.productAt(page + 1), nullptr) << "a row not exposed yet";
    EXPECT_TRUE(model.data(model.index(0), ProductGridModel::IsAddCardRole).toBool());
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * page + 1);
    // The second fetch exposes the last 50, after which nothing is left to fetch.
    model.fetchMore({});
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(exposedNames(model), namesOf(*all, rows)) << "every product once, in the order handed in";

    // An edit of an exposed product is announced on its row; one further down waits for its page.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    Product edited = all->at(10);
    edited.name = "Edited";
    const auto once = changed(all, {edited});
    model.follow(once);
    ASSERT_EQ(changes.count(), 1);
    // Snapshot row 10 sits at model row 11 because of the add card. Exactly that one row is
    // announced.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 11);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 11);

    model.setRows(all, {}, rows);
    EXPECT_EQ(model.rowCount(), page + 1) << "a new list starts again from its first page";
    changes.clear();
    edited = all->at(page + 20);
    edited.name = "Edited further down";
    const auto twice = changed(all, {edited});
    model.follow(twice);
    // Row kPage + 20 is not exposed after setRows, so no signal is sent. The new name shows once a
    // fetch exposes that page.
    EXPECT_EQ(changes.count(), 0);
    model.fetchMore({});
    EXPECT_EQ(model.productAt(page + 21)->name, "Edited further down");

    // A product added or gone keeps the cards scrolled to exposed.
    resets.clear();
    model.follow(changed(twice, {}, {twice->at(5).id}));
    // A deletion resets the model but keeps two pages exposed: 2 × kPage + 49 products remain,
    // which is more than enough.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2 * page + 1);
}

// A first list of a large catalogue: a page at once and the rest from the worker, the count of a
// query without text known before the rest is in, and in the end the rows a search of them all gives.
TEST(ProductGridModelTest, AFirstListShowsAPageAtOnceAndTheRestWhenFound) {
    std::vector<Product> products;
    for (int n = 0; n < 5000; ++n) {
        // Names end in "rice" unless n % 3 == 0, when they end in "milk". Odd n go into category
        // "c1".
        Product p = numbered(n, QString("P%1 %2").arg(n).arg(n % 3 ? "rice" : "milk"));
        if (n % 2) p.category = QStringLiteral("c1");
        products.push_back(std::move(p));
    }
    const auto all = std::make_shared<const CatalogueSnapshot>(std::move(products));
    const struct {
        const char *what;
        CatalogueSnapshot::Query query;
        bool countedAtOnce;
    } cases[] = {
        {"every product", {}, true},
        {"a category", {.category = QStringLiteral("c1")}, true},
        {"a text", {.text = "RICE"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot's own rows for the query are the reference the model must reach.
        const std::vector<int> expected = all->rows(c.query);
        HeldPool held;
        // A fresh held pool per case keeps the worker busy until the model's first state has been
        // checked.
        ProductGridModel model(held.pool);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setQuery(all, c.query);
        ASSERT_TRUE(model.searching()) << "the rest is looked for on the worker";
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(exposedNames(model), namesOf(*all, expected).mid(0, ProductGridModel::kPage));
        // A query without text can be counted at once; a text query's count is only checked after
        // the worker has finished.
        if (c.countedAtOnce) {
            EXPECT_EQ(model.productCount(), int(expected.size()));
            EXPECT_TRUE(model.searching()) << "the count needs no wait for the rest";
        }
        held.release();
        // qWaitFor keeps processing events so the worker's result can reach the model, giving up
        // after five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.searching(); }, 5000));
        EXPECT_EQ(model.rows(), expected);
        EXPECT_EQ(model.productCount(), int(expected.size()));
        // The arrival of the full result does not expose more rows; only fetchMore does.
        EXPECT_EQ(model.rowCount(), ProductGridModel::kPage + 1) << "the rest waits for a scroll to its end";
    }
}

// A write moving products into and out of the matches, on the page shown or far down, in place or
// not: the grid shows what a search of the new catalogue shows, whether the rest of the last search
// was in before the write or came after it, and its count is right before the rest is in.
TEST(ProductGridModelTest, AWriteShowsWhatASearchOfTheNewCatalogueShows) {
    // Enough products that a page is found before the whole catalogue is searched.
    const int count = 5000;
    const auto named = [](int n) { return QString("P%1 %2").arg(n).arg(n % 3 ? "rice" : "milk"); };
    const CatalogueSnapshot::Query query{.text = "rice"};
    // The first product from a row on that the query keeps, or that it leaves out, renamed.
    const auto renamed = [&](const CatalogueSnapshot &s, int from, bool kept, const QString &name) {
        // Walks forward from the given row to the first one whose match against the query equals
        // kept.
        int row = from;
        while (s.matches(row, query) != kept) ++row;
        Product p = s.at(row);
        p.name = name;
        return p;
    };
    const struct {
        const char *what;
        std::function<std::shared_ptr<const CatalogueSnapshot>(const std::shared_ptr<const CatalogueSnapshot> &)> write;
    } cases[] = {
        {"a shown product leaves the matches", [&](const auto &s) { return changed(s, {renamed(*s, 4, true, "gone")}); }},
        {"a product joins the first page", [&](const auto &s) { return changed(s, {renamed(*s, 3, false, "brown rice")}); }},
        {"a product far down joins the matches",
         [&](const auto &s) { return changed(s, {renamed(*s, 4500, false, "wild rice")}); }},
        {"a product far down leaves the matches", [&](const auto &s) { return changed(s, {renamed(*s, 4500, true, "oats")}); }},
        {"a matching product is edited in place", [&](const auto &s) {
             Product p = s->at(1);
             p.price = 9;
             return changed(s, {p});
         }},
        {"a new product comes first", [&](const auto &s) {
             Product p = numbered(count + 1, "new rice");
             // Ten seconds newer than the current first product, so it sorts to the front.
             p.createdAt = s->at(0).createdAt.addSecs(10);
             return changed(s, {p});
         }},
        {"a shown product is deleted", [&](const auto &s) { return changed(s, {}, {s->at(2).id}); }},
        {"an edit moves a product to the end and renames another", [&](const auto &s) {
             Product moved = s->at(7);
             // Ten seconds older than the last product, so it moves to the very end.
             moved.createdAt = s->at(count - 1).createdAt.addSecs(-10);
             return changed(s, {moved, renamed(*s, 8, false, "rice again")});
         }},
    };
    for (const auto &c : cases)
        for (const bool restIn : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (restIn ? ", the last search's rest in" : ", its rest still looked for"));
            HeldPool held;
            ProductGridModel model(held.pool);
            const auto first = catalogueOf(count, named);
            // setRows is given the full result of the first snapshot, so no search is pending
            // before the first follow.
            model.setRows(first, query, first->rows(query));
            // A product added first: the rows move, so the model answers with a page and looks for the rest.
            Product added = numbered(count, "added rice");
            added.createdAt = first->at(0).createdAt.addSecs(5);
            const auto second = changed(first, {added});
            model.follow(second);
            ASSERT_TRUE(model.searching());
            if (restIn) {
                held.release();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !model.searching(); }, 5000));
            }
            const auto third = c.write(second);
            model.follow(third);
            const std::vector<int> expected = third->rows(query);
            // searching is read before productCount, so the next check shows that asking for the
            // count neither waits for nor ends the search.
            const bool searching = model.searching();
            EXPECT_EQ(model.productCount(), int(expected.size()));
            EXPECT_EQ(model.searching(), searching) << "the count needs no wait for the rest";
            const QStringList shown = exposedNames(model);
            // The exposed names must be a prefix of what a fresh search of the third snapshot
            // gives.
            EXPECT_EQ(shown, namesOf(*third, expected).mid(0, shown.size()));
            // Allows one card fewer than a page, or all matches when there are fewer. A write that
            // drops a shown product still passes this bound.
            EXPECT_GE(shown.size(), std::min<int>(ProductGridModel::kPage - 1, int(expected.size())));
            // Does nothing when the rest was already released above.
            held.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !model.searching(); }, 5000));
            EXPECT_EQ(model.rows(), expected);
            EXPECT_EQ(exposedNames(model), namesOf(*third, expected).mid(0, model.rowCount() - 1));
        }
}

TEST_F(ProductsTest, NewestFirstAndTiesKeepOneOrderById) {
    const QDateTime same(QDate(2024, 6, 1), QTime(9, 0));
    for (const char *id : {"01B", "01C", "01A"})
        product(QString("Same %1").arg(id), std::nullopt, 0, [&](Product &p) {
            p.id = id;
            p.createdAt = same;
        });
    product("Newest", std::nullopt, 30);
    Products *page = showPage();
    // The three ties share one creation time and come out ordered by id: 01A, 01B, 01C.
    EXPECT_EQ(shownNames(page), (QStringList{"Newest", "Same 01A", "Same 01B", "Same 01C"}));
}

TEST_F(ProductsTest, StockLineTurnsRedAtTheAlertLevel) {
    Product low = Product::create("Low", "", 1, 1, std::nullopt, 5, QString());
    Product high = low;
    high.stock = 6;
    // Stock 5 takes the first colour and stock 6 the second, so the switch lies between those two
    // levels.
    EXPECT_EQ(products::ProductCard::stockColor(low), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(products::ProductCard::stockColor(high), QColor::fromRgba(0xFF757575));
}

TEST_F(ProductsTest, ColumnsFollowTheWidthBetweenTwoAndEight) {
    EXPECT_EQ(Products::columnsFor(100), 2);
    // Widths map to two columns at the low end and eight at most.
    EXPECT_EQ(Products::columnsFor(959), 5);
    EXPECT_EQ(Products::columnsFor(5000), 8);
    // Twenty products plus the add card give 21 cells, more than one row even at eight columns.
    for (int i = 0; i < 20; ++i) product(QString("P%1").arg(i), std::nullopt, i);
    Products *page = showPage();
    const struct {
        int windowWidth;
        int columns;
    } cases[] = {{1200, 5}, {3200, 8}};
    for (const auto &c : cases) {
        // The page is narrower than the window, so the window widths are not the values passed to
        // columnsFor above.
        window->resize(c.windowWidth, 800);
        settle();
        EXPECT_EQ(page->columnCount(), c.columns) << c.windowWidth;
        // The cells of the first row sit side by side, the next row starts under the first.
        const int y0 = page->grid()->visualRect(page->gridModel()->index(0)).top();
        EXPECT_EQ(page->grid()->visualRect(page->gridModel()->index(c.columns - 1)).top(), y0);
        EXPECT_GT(page->grid()->visualRect(page->gridModel()->index(c.columns)).top(), y0);
    }
}

TEST_F(ProductsTest, AddCardAndCardsOpenTheFormsAndTheGridFollowsTheirChanges) {
    const Category drinks = category("Drinks");
    product("Cola", drinks.id, 1);
    Products *page = showPage();
    QTest::mouseClick(row(page, "Drinks"), Qt::LeftButton);
    settle();
    // With Drinks selected, the add card opens a form with Drinks already chosen.
    clickCell(page, 0);
    ProductForm *form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isEditMode());
    EXPECT_EQ(form->categoryField()->currentText(), "Drinks");
    QTest::keyClicks(form->nameField(), "Lemonade");
    QTest::keyClicks(form->priceField(), "2.5");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shownNames(page), (QStringList{"Lemonade", "Cola"})) << "the newest is the first card";
    EXPECT_EQ(row(page, "Drinks")->count(), 2);

    // Cell 1 is now Lemonade and cell 2 is Cola.
    clickCell(page, 2);
    form = shownForm<ProductForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameField()->text(), "Cola");
    QTest::mouseClick(form->deleteButton(), Qt::LeftButton);
    settle();
    QWidget *confirmation = window->findChild<QWidget *>("deleteConfirmation");
    ASSERT_NE(confirmation, nullptr);
    // The confirmation and its button are found by object name.
    QTest::mouseClick(confirmation->findChild<QPushButton *>("deleteButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shownNames(page), QStringList{"Lemonade"});
    // Queued behind "Product Added".
    EXPECT_TRUE(QTest::qWaitFor([&] { return message() == "Product Deleted"; }, 4000)) << message().toStdString();
}

TEST_F(ProductsTest, LongPressEditsACategoryAndDeletingItUnassignsItsProducts) {
    const Category drinks = category("Drinks");
    product("Cola", drinks.id, 1);
    Products *page = showPage();
    QTest::mouseClick(row(page, "Drinks"), Qt::LeftButton);
    settle();
    ASSERT_EQ(page->selectedCategory(), drinks.id);
    // A short press selects; only a press held for about half a second edits.
    EXPECT_EQ(shownForm<CategoryForm>(), nullptr);
    CategoryItem *item = row(page, "Drinks");
    QTest::mousePress(item, Qt::LeftButton);
    // Holds the press 150 ms past kLongPressMs to leave a margin for timer delay.
    QTest::qWait(CategoryItem::kLongPressMs + 150);
    QTest::mouseRelease(item, Qt::LeftButton);
    settle();
    CategoryForm *form = shownForm<CategoryForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isEditMode());
    QTest::mouseClick(form->deleteButton(), Qt::LeftButton);
    settle();
    QTest::mouseClick(window->findChild<QWidget *>("deleteConfirmation")->findChild<QPushButton *>("deleteButton"),
                      Qt::LeftButton);
    // Polls the store until the category is gone, since the click does not wait for the deletion.
    EXPECT_TRUE(QTest::qWaitFor([&] { return CategoryDB::getAllCategories().valueOrThrow().empty(); }, 2000));
    settle();
    EXPECT_EQ(sidebar(page), QStringList{"All Products 1"});
    EXPECT_FALSE(page->selectedCategory());
    EXPECT_EQ(page->headerTitle()->text(), "All Products");
    // Cola lost its category but is still listed under All Products.
    EXPECT_EQ(shownNames(page), QStringList{"Cola"});
    EXPECT_EQ(message(), "Category deleted");
}

TEST_F(ProductsTest, RightClickOnACategoryEditsItAsALongPressDoes) {
    const Category drinks = category("Drinks");
    Products *page = showPage();
    // rightClick comes from UiTest.
    rightClick(row(page, "All Products"));
    EXPECT_EQ(shownForm<CategoryForm>(), nullptr) << "the row of all products has no long press";
    rightClick(row(page, "Drinks"));
    CategoryForm *form = shownForm<CategoryForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isEditMode());
    EXPECT_EQ(form->nameField()->text(), drinks.name);
}

TEST_F(ProductsTest, AddNewCategoryAddsARowAndImportOpensTheDialog) {
    Products *page = showPage();
    QTest::mouseClick(page->addCategoryButton(), Qt::LeftButton);
    settle();
    CategoryForm *form = shownForm<CategoryForm>();
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->nameField(), "Bakery");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    settle();
    // The new category's row follows the All Products row, and its count is 0.
    EXPECT_EQ(sidebar(page), (QStringList{"All Products 0", "Bakery 0"}));
    QTest::mouseClick(page->importButton(), Qt::LeftButton);
    settle();
    EXPECT_NE(shownForm<ImportProductsDialog>(), nullptr);
}

TEST_F(ProductsTest, AnEateryCallsThemDishesAndHidesTheStockLine) {
    // The shop type "cafe" switches the noun to "Dish" and hides the stock lines. Setting
    // "grocery" afterwards brings back "Product", so noun reads the stored type each time.
    wait(DB::main().put("licenseShopType", kevra::Value(QStringLiteral("cafe"))));
    Products *page = showPage();
    EXPECT_EQ(sidebar(page), QStringList{"All Dishes 0"});
    EXPECT_EQ(page->headerTitle()->text(), "All Dishes");
    EXPECT_EQ(page->searchField()->placeholderText(), "Search Dishes...");
    EXPECT_EQ(page->importButton()->toolTip(), "Import Dishes");
    EXPECT_EQ(Products::noun(), "Dish");
    EXPECT_TRUE(page->stockLinesHidden());
    wait(DB::main().put("licenseShopType", kevra::Value(QStringLiteral("grocery"))));
    EXPECT_EQ(Products::noun(), "Product");
}

// A record that cannot be read must not look like an empty catalogue or an empty category list.
TEST_F(ProductsTest, ADamagedRecordShowsTheReadFailureNotAnEmptyCatalogue) {
    wait(DB::products().put("damaged", kevra::Value(int64_t(7))));   // not a product map
    wait(DB::categories().put("damaged", kevra::Value(int64_t(7)))); // not a category map
    Products *page = showPage();
    EXPECT_TRUE(page->loadState()->isFailure());
    EXPECT_TRUE(page->loadState()->message().startsWith("Could not read products: "))
        << page->loadState()->message().toStdString();
    EXPECT_TRUE(page->categoriesState()->isVisibleTo(page));
    EXPECT_TRUE(page->categoriesState()->message().startsWith("Could not read categories: "))
        << page->categoriesState()->message().toStdString();

    // Only the damaged category record is removed, so loadCategories reads a clean list again.
    wait(DB::categories().deleteKey(kevra::Key("damaged")));
    category("Drinks");
    page->loadCategories();
    EXPECT_FALSE(page->categoriesState()->isVisibleTo(page));
    EXPECT_EQ(sidebar(page), QStringList({"All Products 0", "Drinks 0"}));
}

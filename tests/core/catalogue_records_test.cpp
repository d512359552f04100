/*
 * Tests how Product and Category turn into stored maps and back. This covers key order, value
 * types, defaults for missing fields and the updatedAt stamp that copyWith and incrementUsage set
 * from Clock. The ProductDB and CategoryDB tests write raw maps or saved records into the boxes.
 * They then check lookups, listing order and filters, and that one unreadable record fails a list
 * instead of being skipped. They also check that deleting a category clears it from its products
 * without losing edits saved concurrently.
 */
#include <functional>
#include <stdexcept>
#include <thread>

#include "core_test_support.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "models/category.h"
#include "models/product.h"
#include "record_samples.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Parses ISO text with milliseconds, so fixed clocks and timestamps compare to the exact
// millisecond.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }


// A null id or barcode leaves that key out entirely, and the name then reads "item ?"; usage and
// category are always written.
Map productMap(const char *id, const char *barcode, int64_t usage, const char *category) {
    Map m;
    if (id) m.insert("id", id);
    m.insert("name", QString("item %1").arg(id ? id : "?"));
    if (barcode) m.insert("barcode", barcode);
    m.insert("usageCount", usage);
    m.insert("category", category);
    return m;
}

} // namespace

TEST(CatalogueRecords, ProductRoundTripKeepsEveryFieldAndWholeDoubles) {
    const Product p = fullProduct();
    const Map stored = p.toMap();
    EXPECT_EQ(keysOf(stored), QStringList({"id", "name", "barcode", "price", "costPrice", "category", "brand",
                                           "weight", "weightUnit", "stock", "minStockAlert", "imageUrl", "isActive",
                                           "createdAt", "updatedAt", "tax", "isFavorite", "usageCount",
                                           "additionalInfo"}));
    // These fields must be stored as doubles, even when their values are whole.
    for (const char *key : {"price", "costPrice", "weight", "tax"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(stored.value(key).isDouble());
    }
    // Timestamps are stored as integer milliseconds since the epoch, not as text.
    EXPECT_EQ(stored.value("createdAt"), Value(p.createdAt.toMSecsSinceEpoch()));
    EXPECT_EQ(Product::fromMap(stored), p);

    const Product noTax = p.copyWith([](Product &q) {
        q.tax.reset();
        q.category.reset();
    });
    // A reset tax is stored as an explicit null entry, not dropped from the map.
    EXPECT_TRUE(noTax.toMap().value("tax").isNull());
    EXPECT_TRUE(noTax.toMap().contains("tax"));
    // A product without a category reads back in the default one.
    EXPECT_EQ(Product::fromMap(noTax.toMap()).category, QString("General"));
}

TEST(CatalogueRecords, ProductsShareTheirFieldNamesOnEveryThread) {
    const Map first = fullProduct().toMap();
    Map onAnother;
    std::thread([&] { onAnother = fullProduct().toMap(); }).join();
    const Map second = fullProduct().toMap();
    ASSERT_EQ(first.size(), second.size());
    // Keys built twice on the same thread must share one payload; keys built on another thread
    // must compare equal, and both maps read back to the same product.
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first.at(i).first.toString().toStdString());
        EXPECT_EQ(first.at(i).first.payloadIdentity(), second.at(i).first.payloadIdentity());
        EXPECT_EQ(onAnother.at(i).first, first.at(i).first);
    }
    EXPECT_EQ(Product::fromMap(onAnother), Product::fromMap(first));
}

TEST(CatalogueRecords, EmptyProductMapReadsDefaults) {
    // Fixing the clock lets the defaulted createdAt and updatedAt be compared exactly with
    // Clock::now().
    const ScopedFixedClock clock(at("2025-03-07T09:05:00.000"));
    const Product p = Product::fromMap(Map());
    // A missing id is replaced by a freshly generated 26-character id.
    EXPECT_EQ(p.id.size(), 26);
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.barcode, "");
    EXPECT_EQ(p.price, 0.0);
    EXPECT_EQ(p.category, QString("General"));
    EXPECT_EQ(p.weightUnit, "kg");
    EXPECT_EQ(p.stock, 0);
    EXPECT_EQ(p.minStockAlert, 5);
    EXPECT_TRUE(p.isActive);
    EXPECT_FALSE(p.isFavorite);
    EXPECT_FALSE(p.tax.has_value());
    EXPECT_EQ(p.createdAt, Clock::now());
    EXPECT_EQ(p.updatedAt, Clock::now());
    EXPECT_TRUE(p.additionalInfo.isEmpty());
    // Without a box key to fall back on, each read makes its own id.
    EXPECT_NE(Product::fromMap(Map()).id, p.id);

    // An integer price is accepted and read as 7.0.
    const Product counted = Product::fromMap(Map{{Value("price"), Value(int64_t(7))}, {Value("tax"), Value(5.0)}});
    EXPECT_EQ(counted.price, 7.0);
    EXPECT_EQ(counted.tax, 5.0);
}

TEST(CatalogueRecords, EmptyCategoryMapReadsDefaultsAndRoundTrips) {
    const ScopedFixedClock clock(at("2025-03-07T09:05:00.000"));
    const Category empty = Category::fromMap(Map());
    EXPECT_EQ(empty.id.size(), 26);
    EXPECT_EQ(empty.name, "");
    EXPECT_TRUE(empty.isActive);
    EXPECT_EQ(empty.displayOrder, 0);
    EXPECT_EQ(empty.createdAt, Clock::now());
    EXPECT_TRUE(empty.additionalInfo.isEmpty());

    Category c = Category::create("Drinks");
    c.imageUrl = "/img/drinks.png";
    c.description = "Cold and hot";
    c.isActive = false;
    c.displayOrder = 4;
    c.usageCount = 9;
    c.updatedAt = at("2025-03-09T07:00:00.000");
    c.additionalInfo = Map{{Value("colour"), Value("blue")}};
    const Map stored = c.toMap();
    // Category keys come out in this fixed order, and every field set above must survive the round
    // trip.
    EXPECT_EQ(keysOf(stored), QStringList({"id", "name", "imageUrl", "description", "isActive", "displayOrder",
                                           "createdAt", "updatedAt", "usageCount", "additionalInfo"}));
    EXPECT_EQ(Category::fromMap(stored), c);
}

TEST(CatalogueRecords, CopyWithStampsUpdatedAt) {
    const Product p = fullProduct();
    // The clock is fixed only after p is built, so a matching updatedAt proves the copy restamped
    // it.
    const ScopedFixedClock clock(at("2025-04-01T12:00:00.000"));
    const Product moved = p.copyWith([](Product &q) { q.category = QString("cat-other"); });
    EXPECT_EQ(moved.category, QString("cat-other"));
    EXPECT_EQ(moved.updatedAt, Clock::now());
    EXPECT_EQ(moved.createdAt, p.createdAt);
    EXPECT_EQ(moved.id, p.id);

    const Product used = p.incrementUsage();
    EXPECT_EQ(used.usageCount, 13);
    EXPECT_EQ(used.updatedAt, Clock::now());

    Category c = Category::create("Snacks");
    c.createdAt = c.updatedAt = at("2025-01-01T00:00:00.000");
    const Category renamed = c.copyWith([](Category &d) {
        d.name = "Sweets";
        d.imageUrl = "/img/sweets.png";
    });
    EXPECT_EQ(renamed.updatedAt, Clock::now());
    EXPECT_EQ(renamed.createdAt, c.createdAt);
}

using ProductDBTest = CoreTest;

TEST_F(ProductDBTest, SavesReadsAndDeletes) {
    const Product p = fullProduct();
    wait(ProductDB::saveProduct(p));
    // The box holds exactly toMap() under the product id.
    EXPECT_EQ(DB::products().get(p.id), Value(p.toMap()));
    EXPECT_EQ(ProductDB::getProduct(p.id), p);
    EXPECT_FALSE(ProductDB::getProduct("missing").has_value());
    wait(ProductDB::deleteProduct(p.id));
    EXPECT_TRUE(ProductDB::getAllProducts().valueOrThrow().empty());
}

TEST_F(ProductDBTest, RecordWithoutIdKeepsItsBoxKey) {
    wait(DB::products().put("p-1", productMap(nullptr, "111", 2, "cat")));
    // With no "id" entry the box key becomes the id, so each later save replaces this record
    // rather than adding another.
    EXPECT_EQ(ProductDB::getProduct("p-1")->id, "p-1");
    EXPECT_EQ(ProductDB::getAllProducts().valueOrThrow().at(0).id, "p-1");
    EXPECT_EQ(ProductDB::findByBarcode("111")->id, "p-1");

    // Read-modify-save must replace the stored product, not add a second one.
    wait(ProductDB::incrementUsage("p-1"));
    wait(ProductDB::incrementUsage("p-1"));
    ASSERT_EQ(DB::products().keys().size(), 1u);
    // Usage goes from 2 to 4, one per increment.
    EXPECT_EQ(ProductDB::getProduct("p-1")->usageCount, 4);
}

TEST_F(ProductDBTest, IncrementUsageOfUnknownProductWritesNothing) {
    wait(ProductDB::incrementUsage("ghost"));
    // An unknown id is only skipped; nothing is created for it.
    EXPECT_EQ(DB::products().length(), 0u);
}

TEST_F(ProductDBTest, ListsByCategoryAndPopularity) {
    wait(DB::products().put("a", productMap("a", "1", 1, "fruit")));
    wait(DB::products().put("b", productMap("b", "2", 7, "veg")));
    wait(DB::products().put("c", productMap("c", "3", 3, "fruit")));

    auto ids = [](const std::vector<Product> &products) {
        QStringList out;
        for (const Product &p : products) out << p.id;
        return out;
    };
    // Category filtering keeps key order. "General" matches nothing here, because every record
    // names its category explicitly.
    EXPECT_EQ(ids(ProductDB::getProductsByCategory("fruit").valueOrThrow()), QStringList({"a", "c"}));
    EXPECT_TRUE(ProductDB::getProductsByCategory("General").valueOrThrow().empty());
    // Most-used sorts by usageCount descending (b 7, c 3, a 1) and truncates to the limit; the
    // default limit returns all three.
    EXPECT_EQ(ids(ProductDB::getMostUsedProducts(20).valueOrThrow()), QStringList({"b", "c", "a"}));
    EXPECT_EQ(ids(ProductDB::getMostUsedProducts(2).valueOrThrow()), QStringList({"b", "c"}));
    EXPECT_EQ(ids(ProductDB::getMostUsedProducts().valueOrThrow()), QStringList({"b", "c", "a"}));
}

TEST_F(ProductDBTest, FindByBarcodeMatchesStoredTextInKeyOrder) {
    // Stored out of key order: the smaller key wins, not the earlier write.
    wait(DB::products().put("k2", productMap("k2", "555", 0, "x")));
    wait(DB::products().put("k1", productMap("k1", "555", 0, "x")));
    // k3 has no barcode key.
    wait(DB::products().put("k3", productMap("k3", nullptr, 0, "x")));
    EXPECT_EQ(ProductDB::findByBarcode("555")->id, "k1");
    EXPECT_FALSE(ProductDB::findByBarcode("999").has_value());
    // A product with no stored barcode reads "" but does not match "".
    EXPECT_FALSE(ProductDB::findByBarcode("").has_value());
}

TEST_F(ProductDBTest, UnreadableProductFailsTheList) {
    wait(DB::products().put("a", productMap("a", "1", 1, "x")));
    wait(DB::products().put("b", Value("not a product")));
    // A single undecodable record makes every list call fail instead of returning the readable
    // ones.
    EXPECT_FALSE(ProductDB::getAllProducts().ok());
    EXPECT_FALSE(ProductDB::getMostUsedProducts().ok());
    EXPECT_FALSE(ProductDB::getProductsByCategory("1").ok());
    // A scan still finds a readable product; one it does not find may be the damaged one, so that is told.
    EXPECT_EQ(ProductDB::findByBarcode("1")->id, "a");
    try {
        ProductDB::findByBarcode("2");
        ADD_FAILURE() << "a scan past a damaged product said \"not found\"";
    } catch (const ReadFailure &e) {
        // When the scan ends without a match after passing damaged data, it throws ReadFailure of
        // kind damaged rather than reporting not found.
        EXPECT_EQ(e.error().kind, ReadErrorKind::damaged);
    }
}

class CategoryDBTest : public CoreTest {
protected:
    // The category "fruit" and apple and pear in it, stored.
    static std::pair<Product, Product> storeFruit() {
        Category cat = Category::create("Fruit");
        cat.id = "fruit";
        wait(CategoryDB::saveCategory(cat));
        Product apple = fullProduct();
        apple.id = "apple";
        apple.category = QString("fruit");
        Product pear = apple;
        pear.id = "pear";
        for (const Product &p : {apple, pear}) wait(ProductDB::saveProduct(p));
        return {apple, pear};
    }
};

TEST_F(CategoryDBTest, ActiveCategoriesKeepKeyOrder) {
    Category a = Category::create("A");
    a.id = "c1";
    Category b = Category::create("B");
    b.id = "c2";
    b.isActive = false;
    Category c = Category::create("C");
    c.id = "c3";
    // Saved in reverse order, yet lists come back in key order; the inactive c2 is dropped only
    // from the active list.
    for (const Category &cat : {c, b, a}) wait(CategoryDB::saveCategory(cat));
    ASSERT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), 3u);
    const std::vector<Category> active = CategoryDB::getActiveCategories().valueOrThrow();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].id, "c1");
    EXPECT_EQ(active[1].id, "c3");

    // A stored category without an id takes its box key and sorts after c3.
    wait(DB::categories().put("c4", Map{{Value("name"), Value("Keyless")}}));
    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().back().id, "c4");

    // One unreadable category fails both lists.
    wait(DB::categories().put("c5", Value("not a category")));
    EXPECT_FALSE(CategoryDB::getAllCategories().ok());
    EXPECT_FALSE(CategoryDB::getActiveCategories().ok());
}

TEST_F(CategoryDBTest, DeleteCategoryClearsItsProducts) {
    const ScopedFixedClock clock(at("2025-05-02T10:00:00.000"));
    Product leek = storeFruit().first;
    leek.id = "leek";
    leek.category = QString("veg");
    wait(ProductDB::saveProduct(leek));

    // Products of the deleted category get an empty category and a fresh updatedAt; leek, in
    // another category, stays exactly as saved.
    wait(CategoryDB::deleteCategory("fruit"));

    EXPECT_TRUE(CategoryDB::getAllCategories().valueOrThrow().empty());
    for (const char *id : {"apple", "pear"}) {
        SCOPED_TRACE(id);
        const Product p = *ProductDB::getProduct(id);
        EXPECT_EQ(p.category, QString(""));
        EXPECT_EQ(p.updatedAt, Clock::now());
    }
    EXPECT_EQ(*ProductDB::getProduct("leek"), leek);
}

TEST_F(CategoryDBTest, DeleteCategoryKeepsEditsMadeWhileItsProductsAreFound) {
    const auto [apple, pear] = storeFruit();

    // Written after the delete has taken the catalogue, before it saves anything.
    QFuture<void> run = CategoryDB::deleteCategory("fruit");
    Product renamed = apple;
    renamed.name = "Green apple";
    Product moved = pear;
    moved.category = QString("veg");
    const QFuture<void> saves[] = {ProductDB::saveProduct(renamed), ProductDB::saveProduct(moved)};
    for (const QFuture<void> &save : saves) wait(save);
    wait(run);

    EXPECT_EQ(ProductDB::getProduct("apple")->name, QString("Green apple"));
    EXPECT_EQ(ProductDB::getProduct("apple")->category, QString(""));
    EXPECT_EQ(ProductDB::getProduct("pear")->category, QString("veg"));
    EXPECT_TRUE(CategoryDB::getAllCategories().valueOrThrow().empty());
}

TEST_F(CategoryDBTest, DeleteCategoryFailsWithoutDeletingWhenProductsCannotBeRead) {
    Category cat = Category::create("Fruit");
    wait(CategoryDB::saveCategory(cat));
    wait(DB::products().put("broken", Value(int64_t(1))));
    QFuture<void> run = CategoryDB::deleteCategory(cat.id);
    // An unreadable product aborts the delete with runtime_error before the category itself is
    // removed.
    EXPECT_THROW(wait(run), std::runtime_error);
    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), 1u);
}

#include <algorithm>
#include <functional>
#include <map>

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include "controllers/product_catalogue.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/product_db.h"
#include "ui_test_support.h"

namespace tillora {
namespace {

QDateTime at(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

Product product(const QString &id, const QString &name, int64_t createdMs, std::optional<QString> category = {},
                const QString &barcode = {}, int64_t usage = 0) {
    Product p = Product::create(name, barcode, 5.0, 1.0, category, 3, QString());
    p.id = id;
    p.createdAt = at(createdMs);
    p.updatedAt = p.createdAt;
    p.usageCount = usage;
    return p;
}

QStringList ids(const CatalogueSnapshot &catalogue, const std::vector<int> &rows) {
    QStringList out;
    for (int row : rows) out << catalogue.at(row).id;
    return out;
}

QStringList ids(const CatalogueSnapshot &catalogue) {
    QStringList out;
    for (int row = 0; row < catalogue.size(); ++row) out << catalogue.at(row).id;
    return out;
}

class ProductCatalogueTest : public test::UiTest {
protected:
    void store(const Product &p) { wait(ProductDB::saveProduct(p)); }
    ProductCatalogue &catalogue() { return ProductCatalogue::shared(); }
    // As at a start: every box closed and opened again from its file, the catalogue made anew.
    void reopenBoxes() {
        AppContext::instance().reset();
        AppContext::instance().setMainWindow(window.get(), navigator);
        for (const BoxSlot &slot : boxSlots()) wait(slot.variable->get().close());
        DB::resetForTesting();
        wait(openAllBoxes(engine));
    }
};

TEST_F(ProductCatalogueTest, NewestFirstWithTiesBrokenById) {
    store(product("b", "Tea", 2000));
    store(product("c", "Rice", 1000));
    store(product("a", "Milk", 2000)); // same millisecond as b
    store(product("d", "Oil", 3000));
    EXPECT_EQ(ids(*catalogue().snapshot()), QStringList({"d", "a", "b", "c"}));

    // A change elsewhere keeps the order (the merge path, not a new sort).
    store(product("e", "Salt", 2000));
    Product older = product("c", "Rice", 1000);
    older.usageCount = 4;
    store(older);
    settle();
    EXPECT_EQ(ids(*catalogue().snapshot()), QStringList({"d", "a", "b", "e", "c"}));
    EXPECT_EQ(catalogue().snapshot()->byId("c")->usageCount, 4);
}

TEST_F(ProductCatalogueTest, FollowsPutsAndDeletesMadeElsewhere) {
    store(product("a", "Milk", 1000, QString("dairy"), "111"));
    store(product("b", "Tea", 2000, QString("drinks"), "222"));
    const std::shared_ptr<const CatalogueSnapshot> first = catalogue().snapshot();
    ASSERT_EQ(first->size(), 2);
    QSignalSpy changed(&catalogue(), &ProductCatalogue::changed);

    store(product("c", "Cheese", 3000, QString("dairy"), "333"));
    wait(ProductDB::deleteProduct("b"));
    Product renamed = product("a", "Fresh milk", 1000, QString("dairy"), "999");
    store(renamed);
    settle();

    EXPECT_GE(changed.count(), 1);
    const std::shared_ptr<const CatalogueSnapshot> now = catalogue().snapshot();
    EXPECT_EQ(ids(*now), QStringList({"c", "a"}));
    EXPECT_EQ(now->byId("a")->name, "Fresh milk");
    EXPECT_EQ(now->byId("b"), nullptr);
    EXPECT_EQ(now->countOf(QString("dairy")), 2);
    EXPECT_EQ(now->countOf(QString("drinks")), 0);
    // The barcode index follows the change of a barcode and a deletion.
    EXPECT_EQ(now->byBarcode("111"), nullptr);
    EXPECT_EQ(now->byBarcode("222"), nullptr);
    ASSERT_NE(now->byBarcode("999"), nullptr);
    EXPECT_EQ(now->byBarcode("999")->id, "a");
    // A snapshot taken before stays as it was for whoever holds it.
    EXPECT_EQ(ids(*first), QStringList({"b", "a"}));
}

TEST_F(ProductCatalogueTest, ChangesBeforeTheFirstReadAreNotMissed) {
    store(product("a", "Milk", 1000));
    catalogue().start(); // the read runs on workers
    store(product("b", "Tea", 2000));
    const std::shared_ptr<const CatalogueSnapshot> snapshot = catalogue().snapshot();
    settle();
    EXPECT_EQ(ids(*catalogue().snapshot()), QStringList({"b", "a"}));
    EXPECT_TRUE(catalogue().isLoaded());
    EXPECT_FALSE(catalogue().readFailure());
    (void)snapshot;
}

TEST_F(ProductCatalogueTest, QueriesFilterByCategoryNameAndBarcode) {
    store(product("p1", "Fresh Milk", 1000, QString("dairy"), "ABC123"));
    store(product("p2", "Milk Powder", 2000, QString("dairy"), "555"));
    store(product("p3", "Cola Zero", 3000, QString("drinks"), "abc999"));
    store(product("p4", "Orphan", 4000, QString("gone"), "777"));
    const std::shared_ptr<const CatalogueSnapshot> c = catalogue().snapshot();
    using B = CatalogueSnapshot::Barcodes;
    struct Case {
        const char *what;
        CatalogueSnapshot::Query query;
        QStringList expected;
    };
    const Case cases[] = {
        {"everything, newest first", {}, {"p4", "p3", "p2", "p1"}},
        {"store order", {.storeOrder = true}, {"p1", "p2", "p3", "p4"}},
        {"a category", {.category = QString("dairy")}, {"p2", "p1"}},
        {"name in capitals", {.text = "MILK"}, {"p2", "p1"}},
        {"name within a category", {.category = QString("drinks"), .text = "milk"}, {}},
        {"names only never match barcodes", {.text = "abc"}, {}},
        {"barcode as typed", {.text = "abc", .barcodes = B::caseSensitive}, {"p3"}},
        {"barcode in any case", {.text = "abc", .barcodes = B::caseInsensitive}, {"p3", "p1"}},
        {"no match", {.text = "zzz", .barcodes = B::caseInsensitive}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ids(*c, c->rows(k.query)), k.expected);
    }
    // Narrowing a result tests only its rows.
    const std::vector<int> milk = c->rows({.text = "milk"});
    EXPECT_EQ(ids(*c, c->rows({.text = "milk p"}, &milk)), QStringList({"p2"}));

    EXPECT_EQ(c->countOf(std::nullopt), 4);
    EXPECT_EQ(c->countOf(QString("dairy")), 2);
    EXPECT_EQ(c->countOf(QString("gone")), 1); // counted under its id, shown only under all products
    EXPECT_EQ(c->countOf(QString("none")), 0);
}

TEST_F(ProductCatalogueTest, MostOrderedIsOneRankingEverywhere) {
    store(product("a", "A", 4000, {}, "", 5));
    store(product("b", "B", 3000, {}, "", 9));
    store(product("c", "C", 2000, {}, "", 5));
    store(product("d", "D", 1000, {}, "", 0));
    const std::shared_ptr<const CatalogueSnapshot> c = catalogue().snapshot();
    auto names = [](const std::vector<Product> &list) {
        QStringList out;
        for (const Product &p : list) out << p.id;
        return out;
    };
    // Highest count first; equal counts in store order; never more than asked.
    EXPECT_EQ(names(c->mostOrdered(3)), QStringList({"b", "a", "c"}));
    EXPECT_EQ(names(c->mostOrdered(10)), QStringList({"b", "a", "c", "d"}));
    EXPECT_EQ(names(c->mostOrdered(0)), QStringList());
    EXPECT_EQ(names(ProductDB::getMostUsedProducts(3).valueOrThrow()), names(c->mostOrdered(3)));
}

TEST_F(ProductCatalogueTest, AnUnreadableRecordIsReportedNotHidden) {
    store(product("a", "Milk", 1000));
    Map broken = product("b", "Tea", 2000).toMap();
    broken.insert("stock", Value(QStringLiteral("many")));
    wait(DB::products().put(QString("b"), broken));
    const std::shared_ptr<const CatalogueSnapshot> c = catalogue().snapshot();
    EXPECT_EQ(c->size(), 0);
    ASSERT_TRUE(catalogue().readFailure());
    EXPECT_FALSE(catalogue().readFailure()->reason.isEmpty());
    EXPECT_EQ(catalogue().readFailure()->kind, ReadErrorKind::damaged);

    // Mending the record mends the catalogue.
    store(product("b", "Tea", 2000));
    settle();
    EXPECT_FALSE(catalogue().readFailure());
    EXPECT_EQ(catalogue().snapshot()->size(), 2);
}

// ---- Changes against a read from scratch ----

// Products by id, as the box would hold them after each change.
using Stored = std::map<QString, Product>;

// A snapshot made by a run of changes must answer as one read from scratch from the same
// products: the same rows in both orders, the same first product of every barcode, the same
// counts and the same name search.
void expectSameAsFresh(const CatalogueSnapshot &changed, const Stored &stored) {
    std::vector<Product> all;
    for (const auto &[id, p] : stored) all.push_back(p);
    const CatalogueSnapshot fresh(all);
    ASSERT_EQ(changed.size(), fresh.size());
    EXPECT_EQ(ids(changed), ids(fresh));
    EXPECT_EQ(ids(changed, changed.rows({.storeOrder = true})), ids(fresh, fresh.rows({.storeOrder = true})));
    EXPECT_EQ(ids(changed, changed.rows({.text = "ITEM 1"})), ids(fresh, fresh.rows({.text = "item 1"})));
    EXPECT_EQ(changed.countsByCategory(), fresh.countsByCategory());
    for (const auto &[id, p] : stored) {
        const Product *byId = changed.byId(id);
        ASSERT_NE(byId, nullptr) << id.toStdString();
        ASSERT_EQ(byId->name, p.name) << id.toStdString();
        const Product *first = changed.byBarcode(p.barcode);
        ASSERT_NE(first, nullptr) << p.barcode.toStdString();
        ASSERT_EQ(first->id, fresh.byBarcode(p.barcode)->id) << p.barcode.toStdString();
    }
}

// The change a snapshot records names the rows of the one before whose products went, and its own
// rows of those put in; in place, those are the same rows and every other row is unchanged.
void expectChangeSaysWhatMoved(const CatalogueSnapshot &before, const CatalogueSnapshot &after, const QSet<QString> &changed) {
    const CatalogueSnapshot::Change &change = after.change();
    EXPECT_EQ(change.from, before.serial());
    QStringList gone, put;
    for (int row = 0; row < before.size(); ++row)
        if (changed.contains(before.at(row).id)) gone << before.at(row).id;
    for (int row = 0; row < after.size(); ++row)
        if (changed.contains(after.at(row).id)) put << after.at(row).id;
    EXPECT_EQ(ids(before, change.goneRows), gone);
    EXPECT_EQ(ids(after, change.changedRows), put);
    if (change.inPlace) {
        ASSERT_EQ(before.size(), after.size());
        EXPECT_EQ(change.goneRows, change.changedRows);
        EXPECT_EQ(ids(before), ids(after));
    }
}

Product item(int n, const QString &barcode, int64_t createdMs) {
    return product(QStringLiteral("p%1").arg(n, 6, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(n), createdMs,
                   QStringLiteral("c%1").arg(n % 7), barcode);
}

TEST(CatalogueSnapshotTest, ChangesAnswerAsAReadFromScratch) {
    Stored stored;
    std::vector<Product> first;
    // Enough for a block that is kept as it is; barcodes repeat, times tie.
    for (int n = 0; n < 6000; ++n) first.push_back(item(n, QStringLiteral("B%1").arg(n % 4500), 1000 + n / 3));
    for (const Product &p : first) stored[p.id] = p;
    auto snapshot = std::make_shared<const CatalogueSnapshot>(first);

    // Each step: the products written and the ids deleted.
    struct Step {
        const char *what;
        std::function<std::vector<Product>()> written;
        std::vector<QString> deleted = {};
    };
    const Step steps[] = {
        {"an import: new products, some with the barcode of an older one, some without any",
         [] {
             std::vector<Product> out;
             for (int n = 6000; n < 9000; ++n)
                 out.push_back(item(n, n % 3 ? QStringLiteral("B%1").arg(n % 5000) : QString(), 4000 + n % 11));
             // An id before every other: it becomes the first of its barcode.
             out.push_back(product("a00000", "Early", 500, QString("c1"), "B10"));
             return out;
         }},
        {"one edit keeping the barcode, in the large block",
         [&] {
             Product p = stored.at("p000010");
             p.name = "Item 10 renamed";
             p.usageCount = 3;
             return std::vector<Product>{p};
         }},
        {"edits of the products just imported, moved with the small block",
         [&] {
             std::vector<Product> out;
             for (int n = 6000; n < 6100; ++n) {
                 Product p = stored.at(QStringLiteral("p%1").arg(n, 6, 10, QLatin1Char('0')));
                 p.name += " edited";
                 out.push_back(p);
             }
             return out;
         }},
        {"a new barcode for the first product of one",
         [&] {
             Product p = stored.at("a00000");
             p.barcode = "NEW";
             return std::vector<Product>{p};
         }},
        {"a deletion", [] { return std::vector<Product>{}; }, {"p000020", "p006001"}},
        {"an edit that moves a product to a new time beside one that keeps its place",
         [&] {
             Product moved = stored.at("p000030");
             moved.createdAt = at(999999);
             Product kept = stored.at("p006002");
             kept.name = "Item 6002 kept";
             return std::vector<Product>{moved, kept};
         }},
        {"an edit beside a deletion", [&] {
             Product p = stored.at("p000040");
             p.usageCount = 8;
             return std::vector<Product>{p};
         }, {"p000041"}},
        {"every product replaced, twice over: the old versions are let go",
         [&] {
             std::vector<Product> out;
             for (const auto &[id, p] : stored) {
                 Product q = p;
                 q.name += " again";
                 out.push_back(q);
             }
             return out;
         }},
        {"and once more", [&] {
             std::vector<Product> out;
             for (const auto &[id, p] : stored) out.push_back(p);
             return out;
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<Product> written = step.written();
        QSet<QString> changed;
        for (const Product &p : written) {
            changed.insert(p.id);
            stored[p.id] = p;
        }
        for (const QString &id : step.deleted) {
            changed.insert(id);
            stored.erase(id);
        }
        const auto before = snapshot;
        const QStringList beforeIds = ids(*before);
        snapshot = std::make_shared<const CatalogueSnapshot>(*before, changed, written);
        expectSameAsFresh(*snapshot, stored);
        EXPECT_EQ(ids(*before), beforeIds) << "the snapshot made from it shares its arrays, never changes them";
        expectChangeSaysWhatMoved(*before, *snapshot, changed);
    }
}

// A catalogue large enough to be searched on several threads answers every query as a test of
// each product in turn: matches at the edges of the shares, in names and barcodes, across the
// blocks a change leaves behind and past the products it replaced.
TEST(CatalogueSnapshotTest, ALargeSearchAnswersAsATestOfEveryProduct) {
    std::vector<Product> all;
    for (int n = 0; n < 140000; ++n) {
        Product p = item(n, QStringLiteral("B%1").arg(n), 1000 + n);
        if (n % 9 == 0) p.name = QStringLiteral("Crème %1").arg(n);
        all.push_back(std::move(p));
    }
    CatalogueSnapshot first(all);
    // An edit and a new product: the search then spans two blocks and skips the replaced item.
    Product edited = all[70000];
    edited.name = QStringLiteral("Renamed crème");
    Product added = item(200000, QStringLiteral("b99"), 1);
    const CatalogueSnapshot changed(first, {edited.id, added.id}, {edited, added});
    all[70000] = edited;
    all.push_back(added);

    using B = CatalogueSnapshot::Barcodes;
    const auto plain = [&](const CatalogueSnapshot &c, const CatalogueSnapshot::Query &q) {
        const QString text = q.text.toLower();
        QStringList out;
        const std::vector<int> every = c.rows({.storeOrder = q.storeOrder});
        for (int row : every) {
            const Product &p = c.at(row);
            if (q.category && p.category != q.category) continue;
            const bool inName = p.name.toLower().contains(text);
            const bool inBarcode = q.barcodes == B::caseInsensitive ? p.barcode.toLower().contains(text)
                                   : q.barcodes == B::caseSensitive ? p.barcode.contains(q.text)
                                                                    : false;
            if (inName || inBarcode) out << p.id;
        }
        return out;
    };
    const CatalogueSnapshot::Query queries[] = {
        {.text = "1"},
        {.text = "99"}, // the new product holds it in its barcode only
        {.text = "CRÈME", .storeOrder = true},
        {.text = "b99", .barcodes = B::caseInsensitive, .storeOrder = true},
        {.text = "B99", .barcodes = B::caseSensitive},
        {.category = QString("c3"), .text = "99", .barcodes = B::caseInsensitive},
        {.text = "renamed"},
        {.text = "nothing like it", .barcodes = B::caseInsensitive},
        // Single bytes, a text whose bytes repeat, and the last bytes of the last block's text.
        {.text = "m", .storeOrder = true},
        {.text = "è", .barcodes = B::caseInsensitive},
        {.text = "0000", .barcodes = B::caseInsensitive},
        {.text = "crème 0"}, // the last name of the first block
        {.text = "b0", .barcodes = B::caseInsensitive},
        {.text = "item 139999"},
        {.text = "item 1399999"},
        {.text = "e 1", .barcodes = B::caseInsensitive, .storeOrder = true},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.text.toStdString());
        EXPECT_EQ(ids(changed, changed.rows(q)), plain(changed, q));
        // Narrowed from a wider result, the same rows.
        CatalogueSnapshot::Query wider = q;
        wider.text.chop(1);
        const std::vector<int> before = changed.rows(wider);
        EXPECT_EQ(ids(changed, changed.rows(q, &before)), plain(changed, q));
    }
}

// A first page answers as the start of the whole result, and says when it is only that: matches
// at the start, spread out, just at the page's size, past the products tested first, and among
// the rows of a narrowed query.
TEST(CatalogueSnapshotTest, AFirstPageIsTheStartOfTheWholeResult) {
    std::vector<Product> all;
    for (int n = 0; n < 20000; ++n) {
        Product p = item(n, QStringLiteral("B%1").arg(n), 1000 + n);
        if (n % 500 == 0) p.name += " sparse";
        if (n >= 19000) p.name += " late";
        if (n % 1000 < 16) p.name += " page";
        all.push_back(std::move(p));
    }
    const CatalogueSnapshot c(all);
    using B = CatalogueSnapshot::Barcodes;
    constexpr size_t kLimit = 16;
    struct Case {
        const char *what;
        CatalogueSnapshot::Query query;
        bool complete;
    };
    const Case cases[] = {
        {"every product", {.text = "item", .storeOrder = true}, false},
        {"newest first", {.text = "item 1"}, false},
        {"in barcodes", {.text = "b1", .barcodes = B::caseInsensitive, .storeOrder = true}, false},
        {"exactly a page among the first tested", {.text = "page"}, false},
        {"spread too thin for a page", {.text = "sparse", .storeOrder = true}, true},
        {"only past the products tested first", {.text = "late", .storeOrder = true}, true},
        {"in a category", {.category = QString("c3"), .text = "item"}, false},
        {"none", {.text = "zzz", .barcodes = B::caseInsensitive}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<int> whole = c.rows(k.query);
        const CatalogueSnapshot::FirstRows first = c.firstRows(k.query, kLimit);
        EXPECT_EQ(first.complete, k.complete);
        if (first.complete) {
            EXPECT_EQ(first.rows, whole);
        } else {
            ASSERT_EQ(first.rows.size(), kLimit);
            EXPECT_TRUE(std::equal(first.rows.begin(), first.rows.end(), whole.begin()));
        }
    }
    // Narrowed: a page of the rows given, in their order.
    const std::vector<int> items = c.rows({.text = "item 1", .storeOrder = true});
    const std::vector<int> narrowed = c.rows({.text = "item 10", .storeOrder = true}, &items);
    const CatalogueSnapshot::FirstRows first = c.firstRows({.text = "item 10", .storeOrder = true}, kLimit, &items);
    EXPECT_FALSE(first.complete);
    EXPECT_TRUE(std::equal(first.rows.begin(), first.rows.end(), narrowed.begin()));
    EXPECT_EQ(c.firstRows({.text = "item"}, 0).rows, c.rows({.text = "item"})) << "no page: the whole result";
}

// At a start the catalogue is read from what the products box's opening took: it reads as the box
// does, also when a write came between the opening and the read, and follows the changes after.
TEST_F(ProductCatalogueTest, ACatalogueReadAtAStartIsTheStoredOne) {
    const struct {
        const char *name;
        std::function<void(Stored &)> beforeTheRead;
    } cases[] = {
        {"right after the opening", [](Stored &) {}},
        {"after a product stored",
         [this](Stored &s) {
             const Product p = item(500, "7000500", 900);
             store(p);
             s[p.id] = p;
         }},
        {"after a product deleted",
         [this](Stored &s) {
             wait(ProductDB::deleteProduct(s.begin()->first));
             s.erase(s.begin());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wait(DB::products().clear());
        Stored stored;
        for (int i = 0; i < 60; ++i) {
            const Product p = item(i, QStringLiteral("70%1").arg(i % 45), 1000 + i);
            store(p);
            stored[p.id] = p;
        }
        reopenBoxes();
        c.beforeTheRead(stored);
        expectSameAsFresh(*catalogue().snapshot(), stored);

        Product renamed = stored.rbegin()->second;
        renamed.name = "Item renamed";
        store(renamed);
        stored[renamed.id] = renamed;
        settle();
        expectSameAsFresh(*catalogue().snapshot(), stored);
    }
}

TEST_F(ProductCatalogueTest, AWriteItsCallerExpectsIsTakenAsGivenUnlessALaterOneFollows) {
    store(product("a", "Milk", 1000));
    ASSERT_EQ(catalogue().snapshot()->size(), 1);

    // The caller says what a read of the value gives; the catalogue takes its word for it.
    std::vector<Value> written;
    QFuture<void> saving = ProductDB::saveProducts({product("n", "Tea", 2000)}, &written);
    ASSERT_EQ(written.size(), 1u);
    catalogue().expect(written, {product("n", "Tea as given", 2000)});
    wait(saving);
    settle();
    EXPECT_EQ(catalogue().snapshot()->byId("n")->name, "Tea as given");

    // A second write of the key before the first is heard: the box's last value is what counts.
    const QFuture<void> first = ProductDB::saveProducts({product("n", "Tea", 2000)}, &written);
    catalogue().expect(written, {product("n", "Tea as given", 2000)});
    const QFuture<void> second = ProductDB::saveProduct(product("n", "Green tea", 2000));
    wait(first);
    wait(second);
    settle();
    EXPECT_EQ(catalogue().snapshot()->byId("n")->name, "Green tea");
    EXPECT_EQ(catalogue().snapshot()->size(), 2);
}

} // namespace
} // namespace tillora

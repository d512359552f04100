/*
 * Keeps products in the products box keyed by id and decodes them anew on every read. List reads
 * take all keys and values of the box and decode them pair by pair. readOrError turns a decode
 * failure into the list's error, while single reads throw through readOrThrow. mostUsedRanking
 * ranks positions by usage count, and getMostUsedProducts maps those positions back to copies of
 * the products. incrementUsage runs its read-then-save inside guardedWrite.
 */
#include "db/product_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "db/write_sequence.h"
#include "kevra/future.h"
#include "kevra/parallel.h"

namespace tillora {

namespace {
// The stored value must be a map, and the error names it "product". The id comes from the key's
// text, not from the map.
Product decode(const kevra::Key &key, const Value &stored) {
    return Product::fromMap(record::asMap(stored, "product"), key.toString());
}

std::vector<Product> allProducts() {
    kevra::Box &box = DB::products();
    // values() decodes a freshly opened box on several threads, one get at a time would not.
    const std::vector<kevra::Key> keys = box.keys();
    // keys[i] is paired with values[i], so both calls must see the box unchanged and in the same
    // order.
    const std::vector<Value> values = box.values();
    std::vector<Product> products;
    products.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) products.push_back(decode(keys[i], values[i]));
    return products;
}
} // namespace

ReadResult<std::vector<Product>> ProductDB::getAllProducts() { return readOrError(allProducts); }

// The vector is sized up front and each share writes only products[begin, end), so the threads
// need no lock. valueOrThrow turns readOrError's failure back into a throw.
std::vector<Product> ProductDB::readAll(const kevra::DetachedValues &stored) {
    return readOrError([&stored] {
               std::vector<Product> products(stored.size());
               kevra::runShares(kevra::sharesFor(stored.size(), 2048), stored.size(), [&](unsigned, size_t begin, size_t end) {
                   for (size_t i = begin; i < end; ++i) products[i] = decode(stored.key(i), stored.value(i));
               });
               return products;
           })
        .valueOrThrow();
}

std::optional<Product> ProductDB::getProduct(const QString &id) {
    return readOrThrow({}, [&id]() -> std::optional<Product> {
        const Value stored = DB::products().get(id);
        // An id that is not in the box reads as null and gives nullopt, not a failure.
        if (stored.isNull()) return std::nullopt;
        return decode(kevra::Key(id), stored);
    });
}

QFuture<void> ProductDB::saveProduct(const Product &product) { return DB::products().put(product.id, product.toMap()); }

QFuture<void> ProductDB::saveProducts(const std::vector<Product> &products, std::vector<Value> *written) {
    std::vector<std::pair<kevra::Key, Value>> entries;
    entries.reserve(products.size());
    for (const Product &p : products) entries.emplace_back(kevra::Key(p.id), p.toMap());
    // written is cleared first, so anything it held before is dropped, and it gets the same values
    // that putAll is given, index for index.
    if (written) {
        written->clear();
        written->reserve(entries.size());
        for (const auto &entry : entries) written->push_back(entry.second);
    }
    return DB::products().putAll(entries);
}

QFuture<void> ProductDB::deleteProduct(const QString &id) { return DB::products().deleteKey(id); }

ReadResult<std::vector<Product>> ProductDB::getProductsByCategory(const QString &categoryId) {
    return readWhere(allProducts, [&](const Product &p) { return p.category == categoryId; });
}

std::vector<size_t> mostUsedRanking(const std::vector<const Product *> &products, int limit) {
    std::vector<size_t> order(products.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A negative limit clamps to 0 and gives an empty ranking; a limit above the count gives every
    // position.
    const size_t n = std::min(order.size(), static_cast<size_t>(std::max(limit, 0)));
    // Position breaks ties, so the partial sort keeps equal counts in the order given.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                      [&](size_t a, size_t b) {
                          // With counts [3, 5, 3, 1] and limit 2, index 1 ranks first (5); indices
                          // 0 and 2 tie at 3 and the lower index wins, giving [1, 0].
                          if (products[a]->usageCount != products[b]->usageCount)
                              return products[a]->usageCount > products[b]->usageCount;
                          return a < b;
                      });
    // Only the first n places are sorted, so the rest is cut off.
    order.resize(n);
    return order;
}

ReadResult<std::vector<Product>> ProductDB::getMostUsedProducts(int limit) {
    return readOrError([limit] {
        const std::vector<Product> products = allProducts();
        std::vector<const Product *> all;
        all.reserve(products.size());
        // The pointers point into products, which is not changed after this, so they stay valid
        // while the ranking runs.
        for (const Product &p : products) all.push_back(&p);
        std::vector<Product> top;
        for (size_t i : mostUsedRanking(all, limit)) top.push_back(products[i]);
        return top;
    });
}

namespace {
std::optional<Product> productWithBarcode(const QString &barcode) {
    kevra::Box &box = DB::products();
    const std::vector<kevra::Key> keys = box.keys();
    const std::vector<Value> values = box.values();
    // A damaged product may be the one scanned: "not found" would then be a wrong answer, so it is
    // told when nothing else matches.
    std::optional<size_t> damaged;
    // A map with no barcode, or with a barcode that is not text, is skipped without error; only
    // values that are not maps count as damaged.
    for (size_t i = 0; i < keys.size(); ++i) {
        const Value &stored = values[i];
        if (!stored.isMap()) {
            if (!damaged) damaged = i;
            continue;
        }
        const Value *code = stored.toMap().find("barcode");
        if (code && code->isString() && code->toString() == barcode) return decode(keys[i], stored);
    }
    if (damaged) decode(keys[*damaged], values[*damaged]); // throws the record's own error
    return std::nullopt;
}
} // namespace

std::optional<Product> ProductDB::findByBarcode(const QString &barcode) {
    return readOrThrow({}, [&barcode] { return productWithBarcode(barcode); });
}

// Reads the current record and saves a copy from incrementUsage(). A missing id gives a future
// that is already complete, and a failed read throws out of getProduct.
QFuture<void> ProductDB::incrementUsage(const QString &id) {
    return guardedWrite([&] {
        const std::optional<Product> product = getProduct(id);
        if (!product) return kevra::readyFuture();
        return saveProduct(product->incrementUsage());
    });
}

} // namespace tillora

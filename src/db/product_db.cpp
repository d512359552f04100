#include "db/product_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "db/write_sequence.h"
#include "kevra/future.h"

namespace tillora {

namespace {
Product decode(const kevra::Key &key, const Value &stored) {
    return Product::fromMap(record::asMap(stored, "product"), key.toString());
}
} // namespace

std::vector<Product> ProductDB::getAllProducts() {
    kevra::Box &box = DB::products();
    // values() decodes a freshly opened box on several threads, one get at a time would not.
    const std::vector<kevra::Key> keys = box.keys();
    const std::vector<Value> values = box.values();
    std::vector<Product> products;
    products.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) products.push_back(decode(keys[i], values[i]));
    return products;
}

std::optional<Product> ProductDB::getProduct(const QString &id) {
    const Value stored = DB::products().get(id);
    if (stored.isNull()) return std::nullopt;
    return decode(kevra::Key(id), stored);
}

QFuture<void> ProductDB::saveProduct(const Product &product) { return DB::products().put(product.id, product.toMap()); }

QFuture<void> ProductDB::deleteProduct(const QString &id) { return DB::products().deleteKey(id); }

std::vector<Product> ProductDB::getProductsByCategory(const QString &categoryId) {
    std::vector<Product> found;
    for (Product &p : getAllProducts())
        if (p.category == categoryId) found.push_back(std::move(p));
    return found;
}

std::vector<Product> ProductDB::getMostUsedProducts(int limit) {
    std::vector<Product> products = getAllProducts();
    std::stable_sort(products.begin(), products.end(),
                     [](const Product &a, const Product &b) { return a.usageCount > b.usageCount; });
    products.resize(std::min(products.size(), static_cast<size_t>(std::max(limit, 0))));
    return products;
}

std::optional<Product> ProductDB::findByBarcode(const QString &barcode) {
    kevra::Box &box = DB::products();
    const std::vector<kevra::Key> keys = box.keys();
    const std::vector<Value> values = box.values();
    for (size_t i = 0; i < keys.size(); ++i) {
        const Value &stored = values[i];
        if (!stored.isMap()) continue;
        const Value *code = stored.toMap().find("barcode");
        if (code && code->isString() && code->toString() == barcode) return decode(keys[i], stored);
    }
    return std::nullopt;
}

QFuture<void> ProductDB::incrementUsage(const QString &id) {
    return guardedWrite([&] {
        const std::optional<Product> product = getProduct(id);
        if (!product) return kevra::readyFuture();
        return saveProduct(product->incrementUsage());
    });
}

} // namespace tillora

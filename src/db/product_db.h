#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "models/product.h"
#include "utils/read_result.h"

namespace tillora {

// "Most ordered": positions of the `limit` products with the highest usage counts, highest first,
// equal counts in the order given. The one ranking behind every most-ordered list.
std::vector<size_t> mostUsedRanking(const std::vector<const Product *> &products, int limit);

// Products in DB::products(), keyed by id. Every read decodes the stored maps anew. One unreadable
// product fails every list, returned as the list's read failure; the single reads throw a ReadFailure
// with its kind.
class ProductDB {
public:
    ProductDB() = delete;

    // In key order.
    static ReadResult<std::vector<Product>> getAllProducts();
    // The same from values taken from the box, decoded on several threads; for a worker. Throws a
    // ReadFailure as getAllProducts fails.
    static std::vector<Product> readAll(const kevra::DetachedValues &stored);
    static std::optional<Product> getProduct(const QString &id);
    // Adds or replaces; completes when written.
    static QFuture<void> saveProduct(const Product &product);
    // Adds or replaces many in one write, in list order; completes when written (all or none).
    // `written`, when given, receives the value stored for each product, in list order.
    static QFuture<void> saveProducts(const std::vector<Product> &products, std::vector<Value> *written = nullptr);
    static QFuture<void> deleteProduct(const QString &id);
    // Key order kept.
    static ReadResult<std::vector<Product>> getProductsByCategory(const QString &categoryId);
    // Highest usageCount first; at most limit of them.
    static ReadResult<std::vector<Product>> getMostUsedProducts(int limit = 10);
    // The first product in key order whose stored barcode is exactly this text.
    static std::optional<Product> findByBarcode(const QString &barcode);
    // Saves the product with its usage count one higher; completes at once when there is no such product.
    static QFuture<void> incrementUsage(const QString &id);
};

} // namespace tillora

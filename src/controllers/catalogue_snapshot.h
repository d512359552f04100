#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include "models/product.h"

namespace tillora {

// The products a catalogue read gave, fixed once made: new changes make a new snapshot, so a view
// may keep rows and references into one for as long as it holds it.
//
// Order: newest first (createdAt), ties broken by id, so the order is stable between reads.
class CatalogueSnapshot {
public:
    enum class Barcodes { ignored, caseSensitive, caseInsensitive };

    // Which products a view shows.
    struct Query {
        std::optional<QString> category = std::nullopt; // a category id; none: every product
        QString text = {};               // in the name, case-insensitive; empty: every product
        Barcodes barcodes = Barcodes::ignored; // whether (and how) the text is also looked for in barcodes
        bool storeOrder = false;         // key order (as the box iterates) instead of newest first
    };

    CatalogueSnapshot() = default;
    // Sorted, indexed and counted here.
    explicit CatalogueSnapshot(std::vector<Product> products);
    // base without the products of those ids, with `added` in their places: a change costs a merge
    // of the sorted lists, not a new sort.
    CatalogueSnapshot(const CatalogueSnapshot &base, const QSet<QString> &removed, std::vector<Product> added);

    const std::vector<Product> &products() const { return products_; }
    int size() const { return int(products_.size()); }
    const Product &at(int row) const { return products_.at(size_t(row)); }

    // Rows of products() that the query keeps, in the query's order. With `within`, only those
    // rows are tested (a query that extends the last one narrows its result).
    std::vector<int> rows(const Query &query, const std::vector<int> *within = nullptr) const;
    // How many products carry this category id; none: all products.
    int countOf(const std::optional<QString> &category) const;
    const QHash<QString, int> &countsByCategory() const { return counts_; }

    // Rows of the `limit` products with the highest usage counts, ties in store order.
    std::vector<int> mostOrderedRows(int limit) const;
    std::vector<Product> mostOrdered(int limit) const;

    const Product *byId(const QString &id) const;
    // The first product in store order whose barcode is exactly code.
    const Product *byBarcode(const QString &code) const;
    // The row of a product id in products(), or -1.
    int rowOf(const QString &id) const;

private:
    // Texts of every row in one buffer, so 50,000 rows cost a few blocks instead of one each.
    class PackedTexts {
    public:
        void reserve(size_t rows, size_t chars);
        void push_back(QStringView text);
        size_t chars() const { return chars_.size(); }
        QStringView at(size_t row) const {
            return QStringView(chars_.data() + ends_[row] - length(row), length(row));
        }

    private:
        qsizetype length(size_t row) const { return qsizetype(ends_[row] - (row ? ends_[row - 1] : 0)); }
        std::vector<char16_t> chars_;
        std::vector<uint32_t> ends_;
    };

    // The id of the first product in store order with this barcode, or null.
    const QString *idOfBarcode(const QString &code) const;
    void append(Product product, int64_t created);
    void appendFrom(const CatalogueSnapshot &base, int row);
    void countAndIndex(bool count = true);

    std::vector<Product> products_;
    std::vector<int64_t> created_; // createdAt in ms, as sorted
    PackedTexts lowerNames_;
    PackedTexts lowerBarcodes_;
    std::vector<int> storeOrder_; // rows in key order, so by id
    // Ids sorted by barcode, the first in store order of each barcode only; ids, not rows, so a
    // change that keeps the barcodes shares it with the snapshot before.
    std::shared_ptr<const std::vector<QString>> idsByBarcode_;
    QHash<QString, int> counts_;
};

} // namespace tillora

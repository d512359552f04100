#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <string>
#include <string_view>

#include "controllers/shared_chunks.h"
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

    CatalogueSnapshot();
    // Sorted, indexed and counted here.
    explicit CatalogueSnapshot(std::vector<Product> products);
    // base without the products of those ids, with `added` (whose ids are all among them) in their
    // places: a change costs a merge of the sorted lists, not a new sort, and shares the products
    // of base rather than copying them.
    CatalogueSnapshot(const CatalogueSnapshot &base, const QSet<QString> &removed, std::vector<Product> added);

    int size() const { return int(rows_.size()); }
    // Throws std::out_of_range for a row not in [0, size()).
    const Product &at(int row) const;

    // How this snapshot was made from the one before it, so a view of that one can follow the
    // change instead of searching again.
    struct Change {
        uint64_t from = 0;          // serial() of the snapshot it was made from; 0: made from products
        bool inPlace = false;       // every row kept its place: changedRows are rows of both
        std::vector<int> goneRows;  // rows of the one before whose products are gone or replaced, ascending
        std::vector<int> changedRows; // rows here of the products put in, ascending
    };
    // Unique to this snapshot in the run.
    uint64_t serial() const { return serial_; }
    const Change &change() const { return change_; }

    // Rows of the products that the query keeps, in the query's order. With `within`, only those
    // rows are tested (a query that extends the last one narrows its result).
    std::vector<int> rows(const Query &query, const std::vector<int> *within = nullptr) const;
    // The rows of rows(query, within), or only the first `limit` of them when testing products in
    // the query's order finds that many among the first few tested: `complete` is then false and the
    // rest were not looked for. A view that shows a page first answers a keystroke with it.
    struct FirstRows {
        std::vector<int> rows;
        bool complete = true;
    };
    FirstRows firstRows(const Query &query, size_t limit, const std::vector<int> *within = nullptr) const;
    // Whether the query keeps the row's product, as rows(query) would.
    bool matches(int row, const Query &query) const;
    // How many products carry this category id; none: all products.
    int countOf(const std::optional<QString> &category) const;
    const QHash<QString, int> &countsByCategory() const { return counts_; }

    // Rows of the `limit` products with the highest usage counts, ties in store order.
    std::vector<int> mostOrderedRows(int limit) const;
    std::vector<Product> mostOrdered(int limit) const;

    const Product *byId(const QString &id) const;
    // The first product in store order whose barcode is exactly code.
    const Product *byBarcode(const QString &code) const;
    // The row of a product id, or -1.
    int rowOf(const QString &id) const;

private:
    // A product with what the queries compare, made once when the product enters a snapshot.
    struct Item {
        Product product;
        int64_t created = 0; // createdAt in ms
        std::string_view lowerName; // UTF-8, in the block's text
        std::string_view lowerBarcode;
    };
    // Items are kept in blocks that the snapshots made one from another share: a change copies a
    // pointer per row, not the products. The lowered texts of a block's items are in one buffer,
    // each item's name and barcode ended by a NUL, so a search runs over the whole buffer at once
    // and 50,000 rows cost a few allocations instead of one each.
    struct Block {
        std::string text;
        std::vector<Item> items;
        // Where each item's name and barcode begin in text, side by side: a search reads these and
        // the text, not the items, whose products lie far apart in memory.
        std::vector<std::pair<size_t, size_t>> starts;
        // How often each byte is in text (from a sample of a large one): a search compares the
        // bytes of its text that are rarest here first.
        std::array<uint32_t, 256> byteCounts{};
    };
    static std::shared_ptr<const Block> makeBlock(std::vector<Product> products, const std::vector<int64_t> &created);
    void index(bool count);
    void mapItems();
    // Per row, whether the lowered text (no NUL in it) is in its name, or with `barcodes` in its
    // barcode too, and the row is in the category.
    std::vector<uint8_t> found(std::string_view lowered, const Query &query) const;
    // Whether the row's product is kept by the query, its text already lowered.
    bool keeps(int row, std::string_view lowered, const Query &query) const;

    // An item's number across the blocks: blockBase_[block] + its place in the block.
    std::vector<size_t> blockBase_;
    SharedChunks<int> rowOfItem_; // by item number; -1 for an item no row shows

    std::vector<std::shared_ptr<const Block>> blocks_;
    size_t heldItems_ = 0;                // items of blocks_, in rows or not
    // These three are shared with the snapshot made before where an edit leaves them as they were.
    SharedChunks<const Item *> rows_;     // newest first (createdAt), ties by id
    SharedChunks<int> storeOrder_;        // rows in key order, so by id
    // The first item in store order of each barcode, sorted by barcode.
    SharedChunks<const Item *> byBarcode_;
    QHash<QString, int> counts_;
    uint64_t serial_;
    Change change_;
};

} // namespace tillora

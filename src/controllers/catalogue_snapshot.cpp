#include "controllers/catalogue_snapshot.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "db/product_db.h"

namespace tillora {

namespace {

// Newest first, ties by id.
bool before(int64_t createdA, const QString &idA, int64_t createdB, const QString &idB) {
    if (createdA != createdB) return createdA > createdB;
    return idA < idB;
}

// A last block of fewer items is copied into the block of the next change instead of being kept
// beside it, so a run of single edits (each sale counts the products it sold) keeps few blocks.
constexpr size_t kSmallBlock = 4096;

// Adds text in lower case at the end of out; plain ASCII without a copy in between.
void appendLower(std::vector<char16_t> &out, const QString &text) {
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const auto n = size_t(text.size());
    if (std::all_of(chars, chars + n, [](char16_t c) { return c < 0x80; })) {
        std::transform(chars, chars + n, std::back_inserter(out),
                       [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
        return;
    }
    const QString lower = text.toLower();
    const auto *lowered = reinterpret_cast<const char16_t *>(lower.utf16());
    out.insert(out.end(), lowered, lowered + lower.size());
}

} // namespace

std::shared_ptr<const CatalogueSnapshot::Block> CatalogueSnapshot::makeBlock(std::vector<Product> products,
                                                                            const std::vector<int64_t> &created) {
    auto block = std::make_shared<Block>();
    const size_t n = products.size();
    // The lowered texts are packed first: the views into the buffer are taken once it is whole.
    std::vector<size_t> ends;
    ends.reserve(2 * n);
    for (const Product &p : products) {
        appendLower(block->chars, p.name);
        ends.push_back(block->chars.size());
        appendLower(block->chars, p.barcode);
        ends.push_back(block->chars.size());
    }
    block->chars.shrink_to_fit();
    const auto text = [&](size_t i) {
        const size_t begin = i ? ends[i - 1] : 0;
        return QStringView(block->chars.data() + begin, qsizetype(ends[i] - begin));
    };
    block->items.reserve(n);
    for (size_t i = 0; i < n; ++i)
        block->items.push_back(Item{std::move(products[i]), created[i], text(2 * i), text(2 * i + 1)});
    return block;
}

CatalogueSnapshot::CatalogueSnapshot(std::vector<Product> products) {
    const size_t n = products.size();
    // The times are turned into numbers once, not per comparison.
    std::vector<int64_t> created(n);
    for (size_t i = 0; i < n; ++i) created[i] = products[i].createdAt.toMSecsSinceEpoch();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return before(created[size_t(a)], products[size_t(a)].id, created[size_t(b)], products[size_t(b)].id);
    });
    std::vector<Product> sorted;
    std::vector<int64_t> sortedCreated;
    sorted.reserve(n);
    sortedCreated.reserve(n);
    for (int i : order) {
        sorted.push_back(std::move(products[size_t(i)]));
        sortedCreated.push_back(created[size_t(i)]);
    }
    std::shared_ptr<const Block> block = makeBlock(std::move(sorted), sortedCreated);
    rows_.reserve(n);
    for (const Item &item : block->items) rows_.push_back(&item);
    heldItems_ = n;
    blocks_.push_back(std::move(block));
    // Store (key) order: ids compare as the box orders its string keys.
    storeOrder_.resize(n);
    std::iota(storeOrder_.begin(), storeOrder_.end(), 0);
    std::sort(storeOrder_.begin(), storeOrder_.end(),
              [&](int a, int b) { return rows_[size_t(a)]->product.id < rows_[size_t(b)]->product.id; });
    index(true);
}

CatalogueSnapshot::CatalogueSnapshot(const CatalogueSnapshot &base, const QSet<QString> &removed,
                                     std::vector<Product> added) {
    std::vector<int64_t> addedCreated(added.size());
    for (size_t i = 0; i < added.size(); ++i) addedCreated[i] = added[i].createdAt.toMSecsSinceEpoch();
    std::vector<int> byTime(added.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    std::sort(byTime.begin(), byTime.end(), [&](int a, int b) {
        return before(addedCreated[size_t(a)], added[size_t(a)].id, addedCreated[size_t(b)], added[size_t(b)].id);
    });

    // The new block: the added products newest first, then what stays of a small last block.
    const Block *small =
        !base.blocks_.empty() && base.blocks_.back()->items.size() < kSmallBlock ? base.blocks_.back().get() : nullptr;
    const auto inSmall = [small](const Item *item) {
        return small && item >= small->items.data() && item < small->items.data() + small->items.size();
    };
    std::vector<Product> blockProducts;
    std::vector<int64_t> blockCreated;
    for (int i : byTime) {
        blockProducts.push_back(std::move(added[size_t(i)]));
        blockCreated.push_back(addedCreated[size_t(i)]);
    }
    const size_t addedCount = blockProducts.size();
    std::vector<int> carried; // index in small -> index in the new block, -1 when not carried
    if (small) {
        carried.assign(small->items.size(), -1);
        for (const Item *item : base.rows_)
            if (inSmall(item) && !removed.contains(item->product.id)) {
                carried[size_t(item - small->items.data())] = int(blockProducts.size());
                blockProducts.push_back(item->product);
                blockCreated.push_back(item->created);
            }
    }
    const std::shared_ptr<const Block> block =
        blockProducts.empty() ? nullptr : makeBlock(std::move(blockProducts), blockCreated);
    blocks_ = base.blocks_;
    heldItems_ = base.heldItems_;
    if (small) {
        blocks_.pop_back();
        heldItems_ -= small->items.size();
    }
    if (block) {
        blocks_.push_back(block);
        heldItems_ += block->items.size();
    }
    // Where an item of base that stays is now: a carried one has moved into the new block.
    const auto kept = [&](const Item *item) {
        return inSmall(item) ? &block->items[size_t(carried[size_t(item - small->items.data())])] : item;
    };

    // Rows: base's in their order without the removed, the added merged in by time.
    rows_.reserve(base.rows_.size() + addedCount);
    std::vector<int> newRowOf(base.rows_.size(), -1);
    std::vector<int> addedRows;
    addedRows.reserve(addedCount);
    size_t next = 0;
    const auto takeAdded = [&] {
        addedRows.push_back(int(rows_.size()));
        rows_.push_back(&block->items[next++]);
    };
    // Ids made now sort after every stored one: when all the changed ids do, none of base's rows
    // need looking up, and the new rows go to the end of the store order.
    const QString *lastId =
        base.storeOrder_.empty() ? nullptr : &base.rows_[size_t(base.storeOrder_.back())]->product.id;
    const bool allAfter =
        std::all_of(removed.begin(), removed.end(), [&](const QString &id) { return !lastId || *lastId < id; });
    std::vector<const Item *> gone; // the items of base whose ids changed
    for (size_t row = 0; row < base.rows_.size(); ++row) {
        const Item *item = base.rows_[row];
        if (!allAfter && removed.contains(item->product.id)) {
            gone.push_back(item);
            continue;
        }
        while (next < addedCount &&
               before(block->items[next].created, block->items[next].product.id, item->created, item->product.id))
            takeAdded();
        newRowOf[row] = int(rows_.size());
        rows_.push_back(kept(item));
    }
    while (next < addedCount) takeAdded();

    // The store order kept, with the new rows merged in by id.
    std::vector<int> newInStoreOrder = addedRows;
    std::sort(newInStoreOrder.begin(), newInStoreOrder.end(),
              [&](int a, int b) { return rows_[size_t(a)]->product.id < rows_[size_t(b)]->product.id; });
    storeOrder_.reserve(rows_.size());
    if (allAfter) {
        for (int oldRow : base.storeOrder_) storeOrder_.push_back(newRowOf[size_t(oldRow)]);
        storeOrder_.insert(storeOrder_.end(), newInStoreOrder.begin(), newInStoreOrder.end());
    } else {
        size_t k = 0;
        for (int oldRow : base.storeOrder_) {
            const int row = newRowOf[size_t(oldRow)];
            if (row < 0) continue;
            while (k < newInStoreOrder.size() &&
                   rows_[size_t(newInStoreOrder[k])]->product.id < rows_[size_t(row)]->product.id)
                storeOrder_.push_back(newInStoreOrder[k++]);
            storeOrder_.push_back(row);
        }
        while (k < newInStoreOrder.size()) storeOrder_.push_back(newInStoreOrder[k++]);
    }

    // Counts and the barcode index follow the products that changed. The index is merged unless a
    // product of base is gone or has a new barcode: then the first of its barcode may change.
    counts_ = base.counts_;
    bool barcodesKept = base.byBarcode_ != nullptr;
    QHash<const Item *, const Item *> successors; // a changed product's item in base -> its new one
    QSet<QString> goneIds;
    for (const Item *old : gone) {
        goneIds.insert(old->product.id);
        if (old->product.category && --counts_[*old->product.category] == 0) counts_.remove(*old->product.category);
        const int nowRow = rowOf(old->product.id);
        if (nowRow < 0 || rows_[size_t(nowRow)]->product.barcode != old->product.barcode)
            barcodesKept = false;
        else
            successors.insert(old, rows_[size_t(nowRow)]);
    }
    std::vector<const Item *> fresh; // products new to the catalogue
    for (int row : addedRows) {
        const Item *item = rows_[size_t(row)];
        if (item->product.category) ++counts_[*item->product.category];
        if (barcodesKept && !goneIds.contains(item->product.id)) fresh.push_back(item);
    }
    if (!barcodesKept) {
        index(false);
    } else if (fresh.empty() && successors.isEmpty() && !small) {
        byBarcode_ = base.byBarcode_;
    } else {
        const auto byCodeThenId = [](const Item *a, const Item *b) {
            return a->product.barcode != b->product.barcode ? a->product.barcode < b->product.barcode
                                                            : a->product.id < b->product.id;
        };
        std::sort(fresh.begin(), fresh.end(), byCodeThenId);
        auto merged = std::make_shared<std::vector<const Item *>>();
        merged->reserve(base.byBarcode_->size() + fresh.size());
        size_t f = 0;
        for (const Item *entry : *base.byBarcode_) {
            const auto successor = successors.constFind(entry);
            const Item *now = successor != successors.constEnd() ? *successor : kept(entry);
            while (f < fresh.size() && byCodeThenId(fresh[f], now)) merged->push_back(fresh[f++]);
            merged->push_back(now);
        }
        while (f < fresh.size()) merged->push_back(fresh[f++]);
        // Of equal barcodes the smallest id, first in store order, is the one kept.
        merged->erase(std::unique(merged->begin(), merged->end(),
                                  [](const Item *a, const Item *b) { return a->product.barcode == b->product.barcode; }),
                      merged->end());
        byBarcode_ = std::move(merged);
    }

    // Blocks holding mostly replaced products are copied out once, so edits do not keep every
    // earlier version alive.
    if (heldItems_ > 2 * rows_.size() + kSmallBlock) {
        std::vector<Product> live;
        live.reserve(rows_.size());
        for (const Item *item : rows_) live.push_back(item->product);
        *this = CatalogueSnapshot(std::move(live));
    }
}

void CatalogueSnapshot::index(bool count) {
    if (count)
        for (const Item *item : rows_)
            if (item->product.category) ++counts_[*item->product.category];
    // By barcode, then store order: the first row of each barcode is the one kept.
    std::vector<int> rows = storeOrder_;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return rows_[size_t(a)]->product.barcode < rows_[size_t(b)]->product.barcode;
    });
    auto firsts = std::make_shared<std::vector<const Item *>>();
    firsts->reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Item *item = rows_[size_t(rows[i])];
        if (i == 0 || item->product.barcode != firsts->back()->product.barcode) firsts->push_back(item);
    }
    firsts->shrink_to_fit();
    byBarcode_ = std::move(firsts);
}

std::vector<int> CatalogueSnapshot::rows(const Query &query, const std::vector<int> *within) const {
    const QString text = query.text.toLower();
    auto keep = [&](int row) {
        const Item &item = *rows_[size_t(row)];
        const Product &p = item.product;
        if (query.category && p.category != query.category) return false;
        if (text.isEmpty()) return true;
        if (item.lowerName.contains(text)) return true;
        switch (query.barcodes) {
        case Barcodes::ignored: return false;
        case Barcodes::caseSensitive: return p.barcode.contains(query.text);
        case Barcodes::caseInsensitive: return item.lowerBarcode.contains(text);
        }
        return false;
    };
    std::vector<int> out;
    if (within) {
        for (int row : *within)
            if (keep(row)) out.push_back(row);
        return out;
    }
    out.reserve(rows_.size());
    if (query.storeOrder) {
        for (int row : storeOrder_)
            if (keep(row)) out.push_back(row);
    } else {
        for (int row = 0; row < size(); ++row)
            if (keep(row)) out.push_back(row);
    }
    return out;
}

int CatalogueSnapshot::countOf(const std::optional<QString> &category) const {
    if (!category) return size();
    return counts_.value(*category, 0);
}

std::vector<int> CatalogueSnapshot::mostOrderedRows(int limit) const {
    std::vector<const Product *> inStoreOrder;
    inStoreOrder.reserve(storeOrder_.size());
    for (int row : storeOrder_) inStoreOrder.push_back(&rows_[size_t(row)]->product);
    std::vector<int> out;
    for (size_t i : mostUsedRanking(inStoreOrder, limit)) out.push_back(storeOrder_[i]);
    return out;
}

std::vector<Product> CatalogueSnapshot::mostOrdered(int limit) const {
    std::vector<Product> out;
    for (int row : mostOrderedRows(limit)) out.push_back(at(row));
    return out;
}

int CatalogueSnapshot::rowOf(const QString &id) const {
    const auto it = std::lower_bound(storeOrder_.begin(), storeOrder_.end(), id, [&](int row, const QString &key) {
        return rows_[size_t(row)]->product.id < key;
    });
    return it != storeOrder_.end() && rows_[size_t(*it)]->product.id == id ? *it : -1;
}

const Product *CatalogueSnapshot::byId(const QString &id) const {
    const int row = rowOf(id);
    return row < 0 ? nullptr : &rows_[size_t(row)]->product;
}

const Product *CatalogueSnapshot::byBarcode(const QString &code) const {
    if (!byBarcode_) return nullptr;
    const auto it = std::lower_bound(byBarcode_->begin(), byBarcode_->end(), code,
                                     [](const Item *entry, const QString &key) { return entry->product.barcode < key; });
    return it != byBarcode_->end() && (*it)->product.barcode == code ? &(*it)->product : nullptr;
}

} // namespace tillora

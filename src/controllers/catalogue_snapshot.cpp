#include "controllers/catalogue_snapshot.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "db/product_db.h"
#include "kevra/parallel.h"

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

// Adds text in lower case, as UTF-8, at the end of out; plain ASCII without a copy in between.
void appendLower(std::string &out, const QString &text) {
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const auto n = size_t(text.size());
    if (std::all_of(chars, chars + n, [](char16_t c) { return c < 0x80; })) {
        std::transform(chars, chars + n, std::back_inserter(out),
                       [](char16_t c) { return char(c >= u'A' && c <= u'Z' ? c + 32 : c); });
        return;
    }
    const QByteArray lower = text.toLower().toUtf8();
    out.append(lower.constData(), size_t(lower.size()));
}

// How often each byte is in text; of a large text, every 16th byte is counted, which ranks the
// bytes as well at a sixteenth of the cost.
std::array<uint32_t, 256> countBytes(std::string_view text) {
    std::array<uint32_t, 256> counts{};
    const size_t step = text.size() > (size_t(1) << 16) ? 16 : 1;
    for (size_t i = 0; i < text.size(); i += step) ++counts[uint8_t(text[i])];
    return counts;
}

// Finds a lowered text in a block's text. Two of its bytes (the rarest in the block, and one of its
// ends) are compared at 16 places at once, and only where both agree is the whole text compared:
// most of the block is passed over without a call per place, however often the text's first byte
// recurs ("4000..." in barcodes that all start alike).
class TextFinder {
public:
    TextFinder(std::string_view needle, const std::array<uint32_t, 256> &counts) : needle_(needle) {
        if (needle_.size() < 2) return;
        const auto count = [&](size_t k) { return counts[uint8_t(needle_[k])]; };
        size_t rarest = 0;
        for (size_t k = 1; k < needle_.size(); ++k)
            if (count(k) < count(rarest)) rarest = k;
        // The other byte compared is one of the text's ends, the rarer of the two: bytes far apart
        // rarely agree by chance where neighbours of one word would ("i" and "e" of "rice").
        const size_t last = needle_.size() - 1;
        size_t other = rarest == 0 ? last : rarest == last ? 0 : count(0) <= count(last) ? 0 : last;
        first_ = std::min(rarest, other);
        second_ = std::max(rarest, other);
    }

    // The first place at or after `from` where the text starts in [text, text + size), or npos.
    size_t find(const char *text, size_t size, size_t from) const {
        const size_t m = needle_.size();
        if (size < m || from > size - m) return std::string_view::npos;
        if (m == 1) {
            const void *hit = std::memchr(text + from, needle_[0], size - from);
            return hit ? size_t(static_cast<const char *>(hit) - text) : std::string_view::npos;
        }
        const size_t last = size - m; // the last place a match may start
        size_t i = from;
#ifdef __SSE2__
        const __m128i a = _mm_set1_epi8(needle_[first_]), b = _mm_set1_epi8(needle_[second_]);
        // The loads end at last + 15 + second_ < size.
        for (; i + 15 <= last; i += 16) {
            const __m128i atA = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + first_));
            const __m128i atB = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + second_));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atA, a), _mm_cmpeq_epi8(atB, b))));
            while (mask) {
                const size_t at = i + size_t(__builtin_ctz(mask));
                if (std::memcmp(text + at, needle_.data(), m) == 0) return at;
                mask &= mask - 1;
            }
        }
#endif
        // The rest: each place of the first byte compared.
        while (i <= last) {
            const void *hit = std::memchr(text + i + first_, needle_[first_], last - i + 1);
            if (!hit) break;
            const size_t at = size_t(static_cast<const char *>(hit) - text) - first_;
            if (std::memcmp(text + at, needle_.data(), m) == 0) return at;
            i = at + 1;
        }
        return std::string_view::npos;
    }

private:
    std::string_view needle_;
    size_t first_ = 0, second_ = 0; // the places of the two bytes compared first, first_ < second_
};

uint64_t nextSerial() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

CatalogueSnapshot::CatalogueSnapshot() : serial_(nextSerial()) {}

std::shared_ptr<const CatalogueSnapshot::Block> CatalogueSnapshot::makeBlock(std::vector<Product> products,
                                                                            const std::vector<int64_t> &created) {
    auto block = std::make_shared<Block>();
    const size_t n = products.size();
    // The lowered texts are packed first: the views into the buffer are taken once it is whole.
    std::vector<size_t> ends;
    ends.reserve(2 * n);
    for (const Product &p : products) {
        appendLower(block->text, p.name);
        ends.push_back(block->text.size());
        block->text.push_back('\0');
        appendLower(block->text, p.barcode);
        ends.push_back(block->text.size());
        block->text.push_back('\0');
    }
    block->text.shrink_to_fit();
    block->byteCounts = countBytes(block->text);
    const auto text = [&](size_t i) {
        const size_t begin = i ? ends[i - 1] + 1 : 0;
        return std::string_view(block->text.data() + begin, ends[i] - begin);
    };
    block->items.reserve(n);
    block->starts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        block->items.push_back(Item{std::move(products[i]), created[i], text(2 * i), text(2 * i + 1)});
        block->starts.emplace_back(i ? ends[2 * i - 1] + 1 : 0, ends[2 * i] + 1);
    }
    return block;
}

CatalogueSnapshot::CatalogueSnapshot(std::vector<Product> products) : serial_(nextSerial()) {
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
    for (const Item &item : block->items) rows_.push_back(&item);
    heldItems_ = n;
    // Store (key) order: ids compare as the box orders its string keys.
    std::vector<int> storeOrder(n);
    std::iota(storeOrder.begin(), storeOrder.end(), 0);
    std::sort(storeOrder.begin(), storeOrder.end(), [&](int a, int b) {
        return block->items[size_t(a)].product.id < block->items[size_t(b)].product.id;
    });
    storeOrder_ = SharedChunks<int>(storeOrder);
    blocks_.push_back(std::move(block));
    index(true);
    mapItems();
}

CatalogueSnapshot::CatalogueSnapshot(const CatalogueSnapshot &base, const QSet<QString> &removed,
                                     std::vector<Product> added)
    : serial_(nextSerial()) {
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
        // The small block's items that rows still show, found by base's map of the items rather than
        // by testing every row.
        carried.assign(small->items.size(), -1);
        const size_t smallBase = base.blockBase_.back();
        for (size_t i = 0; i < small->items.size(); ++i) {
            const Item &item = small->items[i];
            if (base.rowOfItem_[smallBase + i] < 0 || removed.contains(item.product.id)) continue;
            carried[i] = int(blockProducts.size());
            blockProducts.push_back(item.product);
            blockCreated.push_back(item.created);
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

    // An edit that keeps each product's id and time (a price, a stock, a usage count) keeps every
    // row where it was: the rows and the store order are base's, with the new items put in.
    std::vector<int> baseRowOf(addedCount, -1); // of each added item, its product's row in base
    bool inPlace = size_t(removed.size()) == addedCount;
    for (size_t j = 0; inPlace && j < addedCount; ++j) {
        const Item &a = block->items[j];
        baseRowOf[j] = base.rowOf(a.product.id);
        inPlace = baseRowOf[j] >= 0 && base.rows_[size_t(baseRowOf[j])]->created == a.created;
    }
    std::vector<int> addedRows;
    std::vector<const Item *> gone; // the items of base whose ids changed
    if (inPlace) {
        rows_ = base.rows_;
        if (small) {
            const size_t smallBase = base.blockBase_.back();
            for (size_t i = 0; i < carried.size(); ++i)
                if (carried[i] >= 0) rows_.set(size_t(base.rowOfItem_[smallBase + i]), &block->items[size_t(carried[i])]);
        }
        for (size_t j = 0; j < addedCount; ++j) {
            const size_t row = size_t(baseRowOf[j]);
            gone.push_back(base.rows_[row]);
            rows_.set(row, &block->items[j]);
            addedRows.push_back(int(row));
        }
        storeOrder_ = base.storeOrder_;
    } else {
        // Rows: base's in their order without the removed, the added merged in by time.
        std::vector<int> newRowOf(base.rows_.size(), -1);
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
        // The rows of base whose ids changed, found by id rather than by testing every row.
        std::vector<uint8_t> goneRow;
        if (!allAfter) {
            goneRow.assign(base.rows_.size(), 0);
            for (const QString &id : removed)
                if (const int row = base.rowOf(id); row >= 0) goneRow[size_t(row)] = 1;
        }
        // Where each added item goes among base's rows, by binary search: base's rows are then copied,
        // not compared, as a comparison would read every product from memory.
        std::vector<size_t> addedAt(addedCount);
        for (size_t j = 0; j < addedCount; ++j) {
            const Item &a = block->items[j];
            addedAt[j] = size_t(std::partition_point(base.rows_.begin(), base.rows_.end(), [&](const Item *row) {
                                    return !before(a.created, a.product.id, row->created, row->product.id);
                                }) - base.rows_.begin());
        }
        for (size_t row = 0; row < base.rows_.size(); ++row) {
            while (next < addedCount && addedAt[next] <= row) takeAdded();
            const Item *item = base.rows_[row];
            if (!allAfter && goneRow[row]) {
                gone.push_back(item);
                change_.goneRows.push_back(int(row));
                continue;
            }
            newRowOf[row] = int(rows_.size());
            rows_.push_back(kept(item));
        }
        while (next < addedCount) takeAdded();

        // The store order kept, with the new rows merged in by id.
        std::vector<int> newInStoreOrder = addedRows;
        std::sort(newInStoreOrder.begin(), newInStoreOrder.end(),
                  [&](int a, int b) { return rows_[size_t(a)]->product.id < rows_[size_t(b)]->product.id; });
        if (allAfter) {
            for (int oldRow : base.storeOrder_) storeOrder_.push_back(newRowOf[size_t(oldRow)]);
            for (int row : newInStoreOrder) storeOrder_.push_back(row);
        } else {
            // A new row goes before the first of base's with a greater id.
            std::vector<size_t> placeOf(newInStoreOrder.size());
            for (size_t k = 0; k < newInStoreOrder.size(); ++k) {
                const QString &id = rows_[size_t(newInStoreOrder[k])]->product.id;
                placeOf[k] = size_t(std::partition_point(base.storeOrder_.begin(), base.storeOrder_.end(), [&](int oldRow) {
                                        return !(id < base.rows_[size_t(oldRow)]->product.id);
                                    }) - base.storeOrder_.begin());
            }
            size_t k = 0;
            for (size_t i = 0; i < base.storeOrder_.size(); ++i) {
                while (k < newInStoreOrder.size() && placeOf[k] <= i) storeOrder_.push_back(newInStoreOrder[k++]);
                const int row = newRowOf[size_t(base.storeOrder_[i])];
                if (row >= 0) storeOrder_.push_back(row);
            }
            while (k < newInStoreOrder.size()) storeOrder_.push_back(newInStoreOrder[k++]);
        }
    }

    // Counts and the barcode index follow the products that changed. The index is merged unless a
    // product of base is gone or has a new barcode: then the first of its barcode may change.
    counts_ = base.counts_;
    bool barcodesKept = true;
    // A changed product's item in base -> its new one, sorted by the first: few, and looked up for
    // every barcode entry.
    std::vector<std::pair<const Item *, const Item *>> successors;
    QSet<QString> goneIds;
    for (const Item *old : gone) {
        goneIds.insert(old->product.id);
        if (old->product.category && --counts_[*old->product.category] == 0) counts_.remove(*old->product.category);
        const int nowRow = rowOf(old->product.id);
        if (nowRow < 0 || rows_[size_t(nowRow)]->product.barcode != old->product.barcode)
            barcodesKept = false;
        else
            successors.emplace_back(old, rows_[size_t(nowRow)]);
    }
    std::vector<const Item *> fresh; // products new to the catalogue
    for (int row : addedRows) {
        const Item *item = rows_[size_t(row)];
        if (item->product.category) ++counts_[*item->product.category];
        if (barcodesKept && !goneIds.contains(item->product.id)) fresh.push_back(item);
    }
    if (!barcodesKept) {
        index(false);
    } else if (fresh.empty() && successors.empty() && !small) {
        byBarcode_ = base.byBarcode_;
    } else if (fresh.empty()) {
        // No product new to the catalogue: every barcode keeps its first product, whose item may have
        // moved (a successor, or one carried out of the small block), so base's entries are shared
        // and those few looked up by barcode and set (a chunk copied each).
        byBarcode_ = base.byBarcode_;
        const auto redirect = [&](const Item *from, const Item *to) {
            const auto it = std::lower_bound(byBarcode_.begin(), byBarcode_.end(), from->product.barcode,
                                             [](const Item *entry, const QString &code) { return entry->product.barcode < code; });
            if (it != byBarcode_.end() && *it == from) byBarcode_.set(size_t(it - byBarcode_.begin()), to);
        };
        for (const auto &[old, now] : successors) redirect(old, now);
        for (size_t i = 0; i < carried.size(); ++i)
            if (carried[i] >= 0) redirect(&small->items[i], &block->items[size_t(carried[i])]);
    } else {
        const auto byCodeThenId = [](const Item *a, const Item *b) {
            return a->product.barcode != b->product.barcode ? a->product.barcode < b->product.barcode
                                                            : a->product.id < b->product.id;
        };
        std::sort(fresh.begin(), fresh.end(), byCodeThenId);
        std::sort(successors.begin(), successors.end(),
                  [](const auto &a, const auto &b) { return std::less<const Item *>()(a.first, b.first); });
        const auto successorOf = [&](const Item *entry) -> const Item * {
            const auto it = std::lower_bound(successors.begin(), successors.end(), entry, [](const auto &s, const Item *e) {
                return std::less<const Item *>()(s.first, e);
            });
            return it != successors.end() && it->first == entry ? it->second : nullptr;
        };
        // Where each fresh item goes among base's entries, by binary search as for the rows.
        std::vector<size_t> freshAt(fresh.size());
        for (size_t f = 0; f < fresh.size(); ++f)
            freshAt[f] = size_t(std::partition_point(base.byBarcode_.begin(), base.byBarcode_.end(),
                                                     [&](const Item *entry) { return !byCodeThenId(fresh[f], entry); }) -
                                base.byBarcode_.begin());
        SharedChunks<const Item *> merged;
        // Of equal barcodes the smallest id, first in store order, is the one kept. Base's entries
        // all differ (a successor keeps its barcode), so only a fresh item and its neighbours need
        // comparing.
        bool lastFresh = false;
        const auto push = [&](const Item *item, bool isFresh) {
            if ((isFresh || lastFresh) && !merged.empty() && merged.back()->product.barcode == item->product.barcode)
                return;
            merged.push_back(item);
            lastFresh = isFresh;
        };
        size_t f = 0;
        const SharedChunks<const Item *> &entries = base.byBarcode_;
        for (size_t e = 0; e < entries.size(); ++e) {
            while (f < fresh.size() && freshAt[f] <= e) push(fresh[f++], true);
            const Item *successor = successors.empty() ? nullptr : successorOf(entries[e]);
            push(successor ? successor : kept(entries[e]), false);
        }
        while (f < fresh.size()) push(fresh[f++], true);
        byBarcode_ = std::move(merged);
    }

    // Blocks holding mostly replaced products are copied out once, so edits do not keep every
    // earlier version alive.
    std::sort(addedRows.begin(), addedRows.end());
    change_.from = base.serial_;
    change_.inPlace = inPlace;
    change_.changedRows = std::move(addedRows);
    if (inPlace) change_.goneRows = change_.changedRows;
    if (heldItems_ > 2 * rows_.size() + kSmallBlock) {
        std::vector<Product> live;
        live.reserve(rows_.size());
        for (const Item *item : rows_) live.push_back(item->product);
        // The same order, so the change still says what moved.
        Change change = std::move(change_);
        *this = CatalogueSnapshot(std::move(live));
        change_ = std::move(change);
        return;
    }
    if (!inPlace) {
        mapItems();
        return;
    }
    // Rows in place: base's map of the items, without the replaced ones, and the new block's.
    blockBase_ = base.blockBase_;
    size_t keptItems = base.rowOfItem_.size();
    if (small) {
        keptItems = blockBase_.back();
        blockBase_.pop_back();
    }
    rowOfItem_ = base.rowOfItem_;
    rowOfItem_.truncate(keptItems);
    const std::less<const Item *> below;
    for (const Item *old : gone)
        for (size_t b = 0; b < blockBase_.size(); ++b) {
            const std::vector<Item> &held = blocks_[b]->items;
            if (!below(old, held.data()) && below(old, held.data() + held.size()))
                rowOfItem_.set(blockBase_[b] + size_t(old - held.data()), -1);
        }
    if (block) {
        blockBase_.push_back(rowOfItem_.size());
        for (size_t j = 0; j < block->items.size(); ++j) rowOfItem_.push_back(-1);
        // The added items are in block order, not yet sorted as change_ holds them.
        for (size_t j = 0; j < addedCount; ++j) rowOfItem_.set(blockBase_.back() + j, baseRowOf[j]);
        for (size_t i = 0; i < carried.size(); ++i)
            if (carried[i] >= 0) rowOfItem_.set(blockBase_.back() + size_t(carried[i]), base.rowOfItem_[keptItems + i]);
    }
}

void CatalogueSnapshot::mapItems() {
    blockBase_.clear();
    size_t items = 0;
    for (const auto &block : blocks_) {
        blockBase_.push_back(items);
        items += block->items.size();
    }
    rowOfItem_.clear();
    std::vector<int> rowOfItem(items, -1);
    const std::less<const Item *> below;
    const auto holds = [&](size_t b, const Item *item) {
        const std::vector<Item> &held = blocks_[b]->items;
        return !below(item, held.data()) && below(item, held.data() + held.size());
    };
    // Rows come in long runs from one block: the block of the last row is tried first.
    size_t b = 0;
    for (size_t row = 0; row < rows_.size(); ++row) {
        const Item *item = rows_[row];
        if (!holds(b, item))
            for (b = 0; b + 1 < blocks_.size() && !holds(b, item); ++b) {
            }
        rowOfItem[blockBase_[b] + size_t(item - blocks_[b]->items.data())] = int(row);
    }
    rowOfItem_ = SharedChunks<int>(rowOfItem);
}

void CatalogueSnapshot::index(bool count) {
    if (count)
        for (const Item *item : rows_)
            if (item->product.category) ++counts_[*item->product.category];
    // By barcode, then store order: the first row of each barcode is the one kept.
    std::vector<int> rows(storeOrder_.begin(), storeOrder_.end());
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return rows_[size_t(a)]->product.barcode < rows_[size_t(b)]->product.barcode;
    });
    byBarcode_.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Item *item = rows_[size_t(rows[i])];
        if (i == 0 || item->product.barcode != byBarcode_.back()->product.barcode) byBarcode_.push_back(item);
    }
}

std::vector<uint8_t> CatalogueSnapshot::found(std::string_view lowered, const Query &query) const {
    std::vector<uint8_t> found(rows_.size(), 0);
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const Block &block = *blocks_[b];
        const std::vector<std::pair<size_t, size_t>> &starts = block.starts;
        const size_t n = starts.size();
        const TextFinder finder(lowered, block.byteCounts);
        // One thread passes over a few MB of text in a millisecond or two: more only for larger blocks.
        kevra::runShares(kevra::sharesFor(n, 262144), n, [&](unsigned, size_t begin, size_t end) {
            if (begin == end) return;
            // The share's items only: a match never spans a NUL, so none crosses into the next share.
            const size_t size = end < n ? starts[end].first : block.text.size();
            const auto startOf = [&](size_t item) { return starts[item].first; };
            size_t at = startOf(begin);
            size_t i = begin;
            for (;;) {
                const size_t hit = finder.find(block.text.data(), size, at);
                if (hit == std::string_view::npos) break;
                // The item holding the hit: the next few in turn, else by binary search.
                for (int step = 0; i + 1 < end && startOf(i + 1) <= hit; ++step) {
                    if (step == 4) {
                        i = size_t(std::upper_bound(starts.begin() + ptrdiff_t(i) + 1, starts.begin() + ptrdiff_t(end), hit,
                                                    [](size_t h, const auto &s) { return h < s.first; }) -
                                   starts.begin()) - 1;
                        break;
                    }
                    ++i;
                }
                // The search began at or before this item's name, so a first hit in its barcode
                // means its name holds none.
                const bool inName = hit < starts[i].second;
                const int row = rowOfItem_[blockBase_[b] + i];
                if (row >= 0 && (inName || query.barcodes == Barcodes::caseInsensitive) &&
                    (!query.category || block.items[i].product.category == query.category))
                    found[size_t(row)] = 1;
                if (++i >= end) break;
                at = startOf(i);
            }
        });
    }
    return found;
}

bool CatalogueSnapshot::keeps(int row, std::string_view lowered, const Query &query) const {
    const Item &item = *rows_[size_t(row)];
    const Product &p = item.product;
    if (query.category && p.category != query.category) return false;
    if (lowered.empty()) return true;
    if (item.lowerName.find(lowered) != std::string_view::npos) return true;
    switch (query.barcodes) {
    case Barcodes::ignored: return false;
    case Barcodes::caseSensitive: return p.barcode.contains(query.text);
    case Barcodes::caseInsensitive: return item.lowerBarcode.find(lowered) != std::string_view::npos;
    }
    return false;
}

std::vector<int> CatalogueSnapshot::rows(const Query &query, const std::vector<int> *within) const {
    const QByteArray loweredText = query.text.toLower().toUtf8();
    const std::string_view lowered(loweredText.constData(), size_t(loweredText.size()));
    std::vector<int> out;
    // A text looked for in many rows is looked for in each block's text at once (a very large
    // block on several threads); the result is the same as testing row by row.
    if (!lowered.empty() && query.barcodes != Barcodes::caseSensitive && lowered.find('\0') == std::string_view::npos &&
        (!within || within->size() * 8 > rows_.size())) {
        const std::vector<uint8_t> hits = found(lowered, query);
        if (within) {
            for (int row : *within)
                if (hits[size_t(row)]) out.push_back(row);
        } else if (query.storeOrder) {
            for (int row : storeOrder_)
                if (hits[size_t(row)]) out.push_back(row);
        } else {
            for (int row = 0; row < size(); ++row)
                if (hits[size_t(row)]) out.push_back(row);
        }
        return out;
    }
    const auto keep = [&](int row) { return keeps(row, lowered, query); };
    if (within) {
        for (int row : *within)
            if (keep(row)) out.push_back(row);
        return out;
    }
    if (query.storeOrder) {
        for (int row : storeOrder_)
            if (keep(row)) out.push_back(row);
    } else {
        for (int row = 0; row < size(); ++row)
            if (keep(row)) out.push_back(row);
    }
    return out;
}

CatalogueSnapshot::FirstRows CatalogueSnapshot::firstRows(const Query &query, size_t limit,
                                                          const std::vector<int> *within) const {
    // Products tested one by one cost a few lookups each: worth it for a page of frequent matches,
    // not for a search of the whole catalogue, which runs over the blocks' texts instead.
    const size_t budget = std::max<size_t>(16 * limit, 1024);
    const size_t n = within ? within->size() : rows_.size();
    if (limit > 0 && n > budget) {
        const QByteArray loweredText = query.text.toLower().toUtf8();
        const std::string_view lowered(loweredText.constData(), size_t(loweredText.size()));
        FirstRows first{.rows = {}, .complete = false};
        first.rows.reserve(limit);
        for (size_t k = 0; k < budget; ++k) {
            const int row = within ? (*within)[k] : query.storeOrder ? storeOrder_[k] : int(k);
            if (keeps(row, lowered, query)) first.rows.push_back(row);
            if (first.rows.size() == limit) return first;
        }
    }
    return {rows(query, within), true};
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
    const auto it = std::lower_bound(byBarcode_.begin(), byBarcode_.end(), code,
                                     [](const Item *entry, const QString &key) { return entry->product.barcode < key; });
    return it != byBarcode_.end() && (*it)->product.barcode == code ? &(*it)->product : nullptr;
}

const Product &CatalogueSnapshot::at(int row) const {
    if (row < 0 || size_t(row) >= rows_.size()) throw std::out_of_range("CatalogueSnapshot::at: no such row");
    return rows_[size_t(row)]->product;
}

bool CatalogueSnapshot::matches(int row, const Query &query) const {
    const QByteArray loweredText = query.text.toLower().toUtf8();
    return keeps(row, std::string_view(loweredText.constData(), size_t(loweredText.size())), query);
}

} // namespace tillora

#include "controllers/catalogue_snapshot.h"

#include <algorithm>
#include <numeric>

#include "db/product_db.h"

namespace tillora {


namespace {

// Newest first, ties by id.
bool before(int64_t createdA, const QString &idA, int64_t createdB, const QString &idB) {
    if (createdA != createdB) return createdA > createdB;
    return idA < idB;
}

} // namespace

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
    products_.reserve(n);
    created_.reserve(n);
    size_t nameChars = 0, barcodeChars = 0;
    for (const Product &p : products) {
        nameChars += size_t(p.name.size());
        barcodeChars += size_t(p.barcode.size());
    }
    lowerNames_.reserve(n, nameChars);
    lowerBarcodes_.reserve(n, barcodeChars);
    for (int i : order) append(std::move(products[size_t(i)]), created[size_t(i)]);
    // Store (key) order: ids compare as the box orders its string keys.
    storeOrder_.resize(n);
    std::iota(storeOrder_.begin(), storeOrder_.end(), 0);
    std::sort(storeOrder_.begin(), storeOrder_.end(),
              [&](int a, int b) { return products_[size_t(a)].id < products_[size_t(b)].id; });
    countAndIndex();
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

    const size_t n = base.products_.size() + added.size();
    products_.reserve(n);
    created_.reserve(n);
    size_t addedNames = 0, addedBarcodes = 0;
    for (const Product &p : added) {
        addedNames += size_t(p.name.size());
        addedBarcodes += size_t(p.barcode.size());
    }
    lowerNames_.reserve(n, base.lowerNames_.chars() + addedNames);
    lowerBarcodes_.reserve(n, base.lowerBarcodes_.chars() + addedBarcodes);
    std::vector<int> newRowOf(base.products_.size(), -1);
    std::vector<int> addedRow(added.size(), -1);
    size_t next = 0;
    for (size_t row = 0; row < base.products_.size(); ++row) {
        const Product &p = base.products_[row];
        if (removed.contains(p.id)) continue;
        while (next < byTime.size() &&
               before(addedCreated[size_t(byTime[next])], added[size_t(byTime[next])].id, base.created_[row], p.id)) {
            addedRow[size_t(byTime[next])] = size();
            append(added[size_t(byTime[next])], addedCreated[size_t(byTime[next])]);
            ++next;
        }
        newRowOf[row] = size();
        appendFrom(base, int(row));
    }
    for (; next < byTime.size(); ++next) {
        addedRow[size_t(byTime[next])] = size();
        append(added[size_t(byTime[next])], addedCreated[size_t(byTime[next])]);
    }

    // The store order kept, with the new rows merged in by id.
    std::vector<int> newInStoreOrder;
    newInStoreOrder.reserve(added.size());
    for (int row : addedRow) newInStoreOrder.push_back(row);
    std::sort(newInStoreOrder.begin(), newInStoreOrder.end(),
              [&](int a, int b) { return products_[size_t(a)].id < products_[size_t(b)].id; });
    storeOrder_.reserve(n);
    size_t k = 0;
    for (int oldRow : base.storeOrder_) {
        const int row = newRowOf[size_t(oldRow)];
        if (row < 0) continue;
        while (k < newInStoreOrder.size() && products_[size_t(newInStoreOrder[k])].id < products_[size_t(row)].id)
            storeOrder_.push_back(newInStoreOrder[k++]);
        storeOrder_.push_back(row);
    }
    while (k < newInStoreOrder.size()) storeOrder_.push_back(newInStoreOrder[k++]);

    // Counts and the barcode index follow the few products that changed.
    counts_ = base.counts_;
    bool barcodesKept = base.idsByBarcode_ != nullptr;
    for (const QString &id : removed)
        if (const Product *old = base.byId(id)) {
            if (old->category && --counts_[*old->category] == 0) counts_.remove(*old->category);
            const Product *now = byId(id);
            if (!now || now->barcode != old->barcode) barcodesKept = false;
        }
    for (int row : addedRow) {
        const Product &p = products_[size_t(row)];
        if (p.category) ++counts_[*p.category];
        if (!barcodesKept) continue;
        const QString *first = base.idOfBarcode(p.barcode);
        if (!first || *first > p.id) barcodesKept = false;
    }
    if (barcodesKept)
        idsByBarcode_ = base.idsByBarcode_;
    else
        countAndIndex(false);
}

void CatalogueSnapshot::PackedTexts::reserve(size_t rows, size_t chars) {
    ends_.reserve(rows);
    chars_.reserve(chars);
}

void CatalogueSnapshot::PackedTexts::push_back(QStringView text) {
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
    ends_.push_back(uint32_t(chars_.size()));
}

void CatalogueSnapshot::append(Product product, int64_t created) {
    lowerNames_.push_back(product.name.toLower());
    lowerBarcodes_.push_back(product.barcode.toLower());
    created_.push_back(created);
    products_.push_back(std::move(product));
}

void CatalogueSnapshot::appendFrom(const CatalogueSnapshot &base, int row) {
    lowerNames_.push_back(base.lowerNames_.at(size_t(row)));
    lowerBarcodes_.push_back(base.lowerBarcodes_.at(size_t(row)));
    created_.push_back(base.created_[size_t(row)]);
    products_.push_back(base.products_[size_t(row)]);
}

void CatalogueSnapshot::countAndIndex(bool count) {
    if (count)
        for (const Product &p : products_)
            if (p.category) ++counts_[*p.category];
    // By barcode, then store order: the first row of each barcode is the one kept.
    std::vector<int> rows = storeOrder_;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return products_[size_t(a)].barcode < products_[size_t(b)].barcode; });
    auto ids = std::make_shared<std::vector<QString>>();
    ids->reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || products_[size_t(rows[i])].barcode != products_[size_t(rows[i - 1])].barcode)
            ids->push_back(products_[size_t(rows[i])].id);
    ids->shrink_to_fit();
    idsByBarcode_ = std::move(ids);
}

std::vector<int> CatalogueSnapshot::rows(const Query &query, const std::vector<int> *within) const {
    const QString text = query.text.toLower();
    auto keep = [&](int row) {
        const Product &p = products_[size_t(row)];
        if (query.category && p.category != query.category) return false;
        if (text.isEmpty()) return true;
        if (lowerNames_.at(size_t(row)).contains(text)) return true;
        switch (query.barcodes) {
        case Barcodes::ignored: return false;
        case Barcodes::caseSensitive: return p.barcode.contains(query.text);
        case Barcodes::caseInsensitive: return lowerBarcodes_.at(size_t(row)).contains(text);
        }
        return false;
    };
    std::vector<int> out;
    if (within) {
        for (int row : *within)
            if (keep(row)) out.push_back(row);
        return out;
    }
    out.reserve(products_.size());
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
    for (int row : storeOrder_) inStoreOrder.push_back(&products_[size_t(row)]);
    std::vector<int> out;
    for (size_t i : mostUsedRanking(inStoreOrder, limit)) out.push_back(storeOrder_[i]);
    return out;
}

std::vector<Product> CatalogueSnapshot::mostOrdered(int limit) const {
    std::vector<Product> out;
    for (int row : mostOrderedRows(limit)) out.push_back(products_[size_t(row)]);
    return out;
}

int CatalogueSnapshot::rowOf(const QString &id) const {
    const auto it = std::lower_bound(storeOrder_.begin(), storeOrder_.end(), id,
                                     [&](int row, const QString &key) { return products_[size_t(row)].id < key; });
    return it != storeOrder_.end() && products_[size_t(*it)].id == id ? *it : -1;
}

const Product *CatalogueSnapshot::byId(const QString &id) const {
    const int row = rowOf(id);
    return row < 0 ? nullptr : &products_[size_t(row)];
}

const QString *CatalogueSnapshot::idOfBarcode(const QString &code) const {
    if (!idsByBarcode_) return nullptr;
    // Every id of the index names a product of this snapshot with the barcode it was indexed by.
    const auto it = std::lower_bound(idsByBarcode_->begin(), idsByBarcode_->end(), code,
                                     [&](const QString &id, const QString &key) { return byId(id)->barcode < key; });
    return it != idsByBarcode_->end() && byId(*it)->barcode == code ? &*it : nullptr;
}

const Product *CatalogueSnapshot::byBarcode(const QString &code) const {
    const QString *id = idOfBarcode(code);
    return id ? byId(*id) : nullptr;
}

} // namespace tillora

#include "controllers/product_catalogue.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include <QDebug>
#include <QPromise>
#include <utility>
#include <QThreadPool>

#include "controllers/app_context.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "db/product_db.h"
#include "kevra/box/box.h"
#include "kevra/parallel.h"
#include "models/record.h"
#include "utils/error_text.h"

namespace tillora {

// ---- CatalogueSnapshot ----

CatalogueSnapshot::CatalogueSnapshot(std::vector<Product> products) {
    const size_t n = products.size();
    // Newest first, ties by id; the times are turned into numbers once, not per comparison.
    std::vector<int64_t> created(n);
    for (size_t i = 0; i < n; ++i) created[i] = products[i].createdAt.toMSecsSinceEpoch();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (created[size_t(a)] != created[size_t(b)]) return created[size_t(a)] > created[size_t(b)];
        return products[size_t(a)].id < products[size_t(b)].id;
    });
    products_.reserve(n);
    for (int i : order) products_.push_back(std::move(products[size_t(i)]));

    lowerNames_.reserve(n);
    lowerBarcodes_.reserve(n);
    rowById_.reserve(qsizetype(n));
    rowByBarcode_.reserve(qsizetype(n));
    for (size_t row = 0; row < n; ++row) {
        const Product &p = products_[row];
        lowerNames_.push_back(p.name.toLower());
        lowerBarcodes_.push_back(p.barcode.toLower());
        rowById_.insert(p.id, int(row));
        if (p.category) ++counts_[*p.category];
    }
    // Store (key) order: ids compare as the box orders its string keys.
    storeOrder_.resize(n);
    std::iota(storeOrder_.begin(), storeOrder_.end(), 0);
    std::sort(storeOrder_.begin(), storeOrder_.end(),
              [&](int a, int b) { return products_[size_t(a)].id < products_[size_t(b)].id; });
    for (int row : storeOrder_) {
        const QString &code = products_[size_t(row)].barcode;
        if (!rowByBarcode_.contains(code)) rowByBarcode_.insert(code, row);
    }
}

std::vector<int> CatalogueSnapshot::rows(const Query &query, const std::vector<int> *within) const {
    const QString text = query.text.toLower();
    auto keep = [&](int row) {
        const Product &p = products_[size_t(row)];
        if (query.category && p.category != query.category) return false;
        if (text.isEmpty()) return true;
        if (lowerNames_[size_t(row)].contains(text)) return true;
        switch (query.barcodes) {
        case Barcodes::ignored: return false;
        case Barcodes::caseSensitive: return p.barcode.contains(query.text);
        case Barcodes::caseInsensitive: return lowerBarcodes_[size_t(row)].contains(text);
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

int CatalogueSnapshot::rowOf(const QString &id) const { return rowById_.value(id, -1); }

const Product *CatalogueSnapshot::byId(const QString &id) const {
    const int row = rowOf(id);
    return row < 0 ? nullptr : &products_[size_t(row)];
}

const Product *CatalogueSnapshot::byBarcode(const QString &code) const {
    const auto it = rowByBarcode_.constFind(code);
    return it == rowByBarcode_.constEnd() ? nullptr : &products_[size_t(*it)];
}

// ---- ProductCatalogue ----

namespace {

// The stored maps of the box turned into products, spread over several threads.
std::vector<Product> decodeProducts(const std::vector<kevra::Key> &keys, const std::vector<kevra::Value> &values) {
    std::vector<Product> products(values.size());
    kevra::runShares(kevra::sharesFor(values.size(), 2048), values.size(), [&](unsigned, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            products[i] = Product::fromMap(record::asMap(values[i], "product"), keys[i].toString());
    });
    return products;
}

} // namespace

// A read in progress: the worker fills it, then finishes `done`.
struct ProductCatalogue::Pending {
    std::vector<Product> products;
    std::exception_ptr error;
    QFuture<void> done;
};

ProductCatalogue::ProductCatalogue(QObject *parent) : QObject(parent) {
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(0);
    connect(&applyTimer_, &QTimer::timeout, this, &ProductCatalogue::applyChanges);
}

ProductCatalogue::~ProductCatalogue() = default;

ProductCatalogue &ProductCatalogue::shared() {
    AppContext &context = AppContext::instance();
    if (ProductCatalogue *catalogue = context.find<ProductCatalogue>()) return *catalogue;
    auto made = std::make_shared<ProductCatalogue>();
    context.put(made);
    return *made;
}

void ProductCatalogue::follow() {
    if (subscription_.isActive()) return;
    // Followed before the read, so no change between the read and the first event is missed.
    subscription_ = DB::products().watch([this](const kevra::BoxEvent &event) {
        changedIds_.insert(event.key.toString());
        if (loaded_) applyTimer_.start();
    });
}

void ProductCatalogue::start() {
    if (loaded_ || pending_) return;
    try {
        follow();
        kevra::Box &box = DB::products();
        // The box decodes its values on several threads; the products are made on workers.
        std::vector<kevra::Key> keys = box.keys();
        std::vector<kevra::Value> values = box.values();
        auto promise = std::make_shared<QPromise<void>>();
        auto read = std::make_shared<Pending>();
        read->done = promise->future();
        promise->start();
        pending_ = read;
        QThreadPool::globalInstance()->start([promise, read, keys = std::move(keys), values = std::move(values)] {
            try {
                read->products = decodeProducts(keys, values);
            } catch (...) {
                read->error = std::current_exception();
            }
            promise->finish();
        });
        std::weak_ptr<Pending> started = read;
        whenDone(this, read->done, [this, started](QFuture<void>) {
            if (pending_ && started.lock() == pending_) snapshot();
        });
    } catch (...) {
        fail(errorText(std::current_exception()));
    }
}

std::shared_ptr<const CatalogueSnapshot> ProductCatalogue::snapshot() {
    if (!loaded_) {
        if (!pending_) start();
        if (pending_) {
            const std::shared_ptr<Pending> read = std::exchange(pending_, nullptr);
            read->done.waitForFinished();
            if (read->error)
                fail(errorText(read->error));
            else
                install(std::move(read->products));
        }
    }
    if (!snapshot_) snapshot_ = std::make_shared<const CatalogueSnapshot>();
    return snapshot_;
}

void ProductCatalogue::install(std::vector<Product> products) {
    snapshot_ = std::make_shared<const CatalogueSnapshot>(std::move(products));
    failure_.reset();
    loaded_ = true;
    emit changed();
    if (!changedIds_.isEmpty()) applyTimer_.start();
}

void ProductCatalogue::fail(const QString &reason) {
    qDebug().noquote() << "Error loading products: " + reason;
    snapshot_ = std::make_shared<const CatalogueSnapshot>();
    failure_ = reason;
    loaded_ = true;
    changedIds_.clear();
    emit changed();
}

void ProductCatalogue::reload() {
    pending_.reset();
    loaded_ = false;
    changedIds_.clear();
    try {
        follow();
        install(ProductDB::getAllProducts());
    } catch (...) {
        fail(errorText(std::current_exception()));
    }
}

void ProductCatalogue::applyChanges() {
    if (!loaded_ || changedIds_.isEmpty()) return;
    if (failure_) {
        // A failed catalogue is read whole again: the change may have mended the record.
        reload();
        return;
    }
    const QSet<QString> ids = std::exchange(changedIds_, {});
    std::vector<Product> products;
    products.reserve(snapshot_->products().size() + size_t(ids.size()));
    for (const Product &p : snapshot_->products())
        if (!ids.contains(p.id)) products.push_back(p);
    try {
        // Each changed key as the box holds it now: a later event of the same key finds the same.
        for (const QString &id : ids)
            if (std::optional<Product> p = ProductDB::getProduct(id)) products.push_back(std::move(*p));
    } catch (...) {
        fail(errorText(std::current_exception()));
        return;
    }
    install(std::move(products));
}

} // namespace tillora

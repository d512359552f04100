#include "controllers/product_catalogue.h"

#include <algorithm>
#include <exception>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDebug>
#include <QThreadPool>

#include "controllers/app_context.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "kevra/box/box.h"
#include "kevra/parallel.h"
#include "models/record.h"
#include "utils/error_text.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

// The stored maps of the box turned into products, spread over several threads. Each value is
// decoded for this read only, so the box keeps its compact encoded form and the products are the
// one decoded copy of the catalogue.
std::vector<Product> decodeProducts(const kevra::DetachedValues &stored) {
    std::vector<Product> products(stored.size());
    kevra::runShares(kevra::sharesFor(stored.size(), 2048), stored.size(), [&](unsigned, size_t begin, size_t end) {
        // Texts most products repeat (their category, unit and brand) and the empty extra-data map
        // are kept once per share.
        QSet<QString> repeated;
        const Map noInfo;
        auto shared = [&](QString &text) {
            if (text.isEmpty()) return;
            const auto it = repeated.constFind(text);
            if (it == repeated.constEnd())
                repeated.insert(text);
            else
                text = *it;
        };
        for (size_t i = begin; i < end; ++i) {
            Product &p = products[i];
            p = Product::fromMap(record::asMap(stored.value(i), "product"), stored.key(i).toString());
            if (p.category) shared(*p.category);
            shared(p.weightUnit);
            shared(p.brand);
            if (p.additionalInfo.isEmpty()) p.additionalInfo = noInfo;
        }
    });
    return products;
}

} // namespace

// A read in progress: the worker fills it, then finishes `done`.
struct ProductCatalogue::Pending {
    std::shared_ptr<const CatalogueSnapshot> snapshot;
    std::exception_ptr error;
    QFuture<void> done;
};

ProductCatalogue::ProductCatalogue(QObject *parent) : QObject(parent) {
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(0);
    connect(&applyTimer_, &QTimer::timeout, this, &ProductCatalogue::applyChanges);
}

ProductCatalogue::~ProductCatalogue() {
    // The worker decodes with the store's type registry: it ends before the store may go.
    if (pending_) pending_->done.waitForFinished();
}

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
        // A later event of the same key replaces an earlier one: the last is what the box holds.
        changes_.insert(event.key.toString(), event.value);
        if (loaded_) applyTimer_.start();
    });
}

void ProductCatalogue::start() {
    if (loaded_ || pending_) return;
    read(true);
}

void ProductCatalogue::read(bool inBackground) {
    try {
        follow();
        // The frames are taken here, on the UI thread; the decoding runs on workers.
        std::shared_ptr<const kevra::DetachedValues> stored = DB::products().detachedValues();
        if (!inBackground) {
            install(std::make_shared<const CatalogueSnapshot>(decodeProducts(*stored)));
            return;
        }
        auto read = std::make_shared<Pending>();
        pending_ = read;
        // The error is kept beside the products, so the future itself never fails.
        read->done = runOnWorker(*QThreadPool::globalInstance(), [read, stored = std::move(stored)] {
            // Sorted and indexed here too: a large catalogue takes longer than a frame to do so.
            try {
                read->snapshot = std::make_shared<const CatalogueSnapshot>(decodeProducts(*stored));
            } catch (...) {
                read->error = std::current_exception();
            }
#ifdef __GLIBC__
            // The values decoded for the read are gone; their memory goes back to the system rather
            // than staying with the worker threads' heaps.
            malloc_trim(0);
#endif
        });
        std::weak_ptr<Pending> started = read;
        whenDone(this, read->done, [this, started](QFuture<void>) {
            if (pending_ && started.lock() == pending_) snapshot();
        });
    } catch (...) {
        fail(readErrorOf(std::current_exception()));
    }
}

std::shared_ptr<const CatalogueSnapshot> ProductCatalogue::snapshot() {
    if (!loaded_) {
        if (!pending_) start();
        if (pending_) {
            const std::shared_ptr<Pending> read = std::exchange(pending_, nullptr);
            read->done.waitForFinished();
            if (read->error)
                fail(readErrorOf(read->error));
            else
                install(std::move(read->snapshot));
        }
    }
    // Changes already heard are applied before anyone reads.
    if (loaded_ && !changes_.isEmpty()) applyChanges();
    if (!snapshot_) snapshot_ = std::make_shared<const CatalogueSnapshot>();
    return snapshot_;
}

void ProductCatalogue::install(std::shared_ptr<const CatalogueSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    // The products are held decoded here: the box need not keep its copy of the file besides.
    try {
        DB::products().releaseLoadedBytes();
    } catch (...) {
        // Only memory is at stake: the products were read, so there is nothing to tell the user.
        qDebug().noquote() << "Products box keeps its loaded bytes: " + errorText(std::current_exception());
    }
    failure_.reset();
    loaded_ = true;
    emit changed();
    if (!changes_.isEmpty()) applyTimer_.start();
}

void ProductCatalogue::fail(const ReadError &reason) {
    qDebug().noquote() << "Error loading products: " + reason.text();
    snapshot_ = std::make_shared<const CatalogueSnapshot>();
    failure_ = reason;
    loaded_ = true;
    changes_.clear();
    expected_.clear();
    emit changed();
}

void ProductCatalogue::reload() {
    pending_.reset();
    loaded_ = false;
    changes_.clear();
    expected_.clear();
    read(false);
}

void ProductCatalogue::expect(std::vector<kevra::Value> values, std::vector<Product> products) {
    // Nothing is heard before the catalogue follows the box.
    if (!subscription_.isActive() || values.size() != products.size()) return;
    for (size_t i = 0; i < values.size(); ++i) expected_.insert(values[i], Expected{std::move(products[i]), applies_});
}

void ProductCatalogue::applyChanges() {
    if (!loaded_ || changes_.isEmpty()) return;
    if (failure_) {
        // A failed catalogue is read whole again: the change may have mended the record.
        reload();
        return;
    }
    const QHash<QString, kevra::Value> changes = std::exchange(changes_, {});
    QSet<QString> ids;
    ids.reserve(changes.size());
    std::vector<std::pair<QString, kevra::Value>> written;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        ids.insert(it.key());
        if (!it.value().isNull()) written.emplace_back(it.key(), it.value());
    }
    std::vector<Product> added;
    added.reserve(written.size());
    try {
        for (const auto &[id, value] : written) {
            Expected *known = expected_.find(value);
            if (known && known->product.id == id) {
                added.push_back(std::move(known->product));
                expected_.erase(value);
            } else {
                added.push_back(Product::fromMap(record::asMap(value, "product"), id));
            }
        }
    } catch (...) {
        fail(readErrorOf(std::current_exception()));
        return;
    }
    snapshot_ = std::make_shared<const CatalogueSnapshot>(*snapshot_, ids, std::move(added));
    // A write's events are all heard together, before the next application of changes at the
    // latest: what is still expected after a second one will not come.
    ++applies_;
    expected_.eraseIf([this](const Expected &e) { return e.since + 2 <= applies_; });
    emit changed();
}

} // namespace tillora

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include "controllers/catalogue_snapshot.h"
#include "kevra/box/box.h"
#include "kevra/decoded_cache.h"
#include "models/product.h"

namespace tillora {

// The run's one product catalogue in memory: read once (started while the sign-in screen is up,
// decoded on worker threads) and then kept up to date from the products box's change events, each
// carrying the value written, so a change costs the decoding of that value rather than a new read. Used by both counter layouts
// and the Products screen. Widgets hold a snapshot and rebuild on changed().
class ProductCatalogue : public QObject {
    Q_OBJECT
public:
    explicit ProductCatalogue(QObject *parent = nullptr);
    ~ProductCatalogue() override;

    // The catalogue of the application context, made (not yet read) on first use.
    static ProductCatalogue &shared();

    // Starts the read unless it was started; returns at once.
    void start();
    bool isLoaded() const { return loaded_; }
    // The current products; reads them now (waiting for a read in progress) if not read yet.
    // After a failed read: an empty snapshot, and readFailure() says why.
    std::shared_ptr<const CatalogueSnapshot> snapshot();
    // The reason the last read failed, or none.
    std::optional<ReadError> readFailure() const { return failure_; }
    // Reads the whole box again (after a failure, or when a screen asks for a fresh read).
    void reload();
    // A write just issued: each product with the value stored for it, the product being what a
    // read of that value gives. When that very value comes back in the box's event, the product is
    // taken as it is instead of being decoded again. One not heard by the second application of
    // changes after this call is dropped (a later write of the key came first, or the write failed).
    void expect(std::vector<kevra::Value> values, std::vector<Product> products);

signals:
    // A new snapshot is in place (first read, a change of the box, a reload).
    void changed();

private:
    struct Pending;
    void follow();
    void install(std::shared_ptr<const CatalogueSnapshot> snapshot);
    void fail(const ReadError &reason);
    void applyChanges();
    void read(bool inBackground);

    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    std::shared_ptr<Pending> pending_;
    std::optional<ReadError> failure_;
    bool loaded_ = false;
    kevra::Subscription subscription_;
    // The latest value heard for each changed key (null: deleted), not yet applied.
    QHash<QString, kevra::Value> changes_;
    // Products expected back, by the very value written for them.
    struct Expected {
        Product product;
        uint64_t since; // applies_ when expected
    };
    kevra::DecodedCache<Expected> expected_;
    uint64_t applies_ = 0;
    QTimer applyTimer_;
};

} // namespace tillora

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "controllers/catalogue_snapshot.h"
#include "kevra/index/change_notifier.h"
#include "models/product.h"

namespace tillora {

// The run's one product catalogue in memory: read once (started while the sign-in screen is up,
// decoded on worker threads) and then kept up to date from the products box's change events, one
// key at a time, so a change costs a lookup rather than a new read. Used by both counter layouts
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
    std::optional<QString> readFailure() const { return failure_; }
    // Reads the whole box again (after a failure, or when a screen asks for a fresh read).
    void reload();

signals:
    // A new snapshot is in place (first read, a change of the box, a reload).
    void changed();

private:
    struct Pending;
    void follow();
    void install(std::vector<Product> products);
    void fail(const QString &reason);
    void applyChanges();
    void read(bool inBackground);

    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    std::shared_ptr<Pending> pending_;
    std::optional<QString> failure_;
    bool loaded_ = false;
    kevra::Subscription subscription_;
    QSet<QString> changedIds_;
    QTimer applyTimer_;
};

} // namespace tillora

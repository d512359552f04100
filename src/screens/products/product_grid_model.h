#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QThreadPool>

#include "controllers/catalogue_snapshot.h"
#include "models/product.h"

namespace tillora {

class RestOfSearch;

// The products grid: row 0 is the add card, row i the (i - 1)th product a query keeps of a
// catalogue snapshot, newest first. The view gets the products a page at a time (it fetches more as
// it scrolls to the end): a new list costs the cells shown, not a layout of every product.
//
// A new snapshot of the catalogue is followed rather than searched again: an edit that keeps every
// product in its place only tests the products it changed, and any other change answers with the
// first page and looks for the rest on a worker (the count shown stays exact: it follows the
// products that came and went).
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsAddCardRole = Qt::UserRole + 1 };
    // Products exposed at once: more cards than a large screen holds.
    static constexpr int kPage = 200;

    // The rest of a search runs on `pool` (tests hold it back with a pool of their own).
    explicit ProductGridModel(QObject *parent = nullptr);
    ProductGridModel(QThreadPool &pool, QObject *parent = nullptr);
    ~ProductGridModel() override;

    // The query's rows of the snapshot, all of them in its order (a reset, the first page exposed).
    // False when they are the rows shown already, of the same snapshot: the cards stay as they are.
    bool setRows(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query,
                 std::vector<int> rows);
    // The query's rows of the snapshot as a change that cannot be followed finds them: the first page
    // now, the rest on a worker (a reset). A first list of half a million products then costs a page
    // on the UI thread, not a vector of every row. The count of a query without text is known at once.
    void setQuery(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query);
    // The same query over a newer snapshot of the catalogue: the changed cards are announced, and as
    // many cards stay exposed as were.
    void follow(std::shared_ptr<const CatalogueSnapshot> snapshot);
    const std::shared_ptr<const CatalogueSnapshot> &snapshot() const { return snapshot_; }

    // The product of a row; null for the add card or a row outside the list.
    const Product *productAt(int row) const;
    // How many products the query keeps; waits for the rest of a search only when a change could
    // not be followed.
    int productCount() const;
    // Every row of the list, exposed or not; waits for the rest of a search still running.
    const std::vector<int> &rows() const;
    std::vector<const Product *> products() const;
    // Whether the rest of a search is still being looked for.
    bool searching() const { return rest_ != nullptr; }

    // The add card and the products exposed so far.
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // An edit keeping every row in place: only the changed rows are tested again.
    void patch(std::shared_ptr<const CatalogueSnapshot> next);
    // Any other change: the first page now, the rest on a worker.
    void search(std::shared_ptr<const CatalogueSnapshot> next);
    // query_'s first `wanted` rows of the snapshot exposed now, the rest looked for on a worker;
    // count_ is kept while the rest is looked for.
    void showFirstRows(std::shared_ptr<const CatalogueSnapshot> snapshot, int wanted);
    // Takes the rest of a search in, waiting for it if need be, and tests the rows changed since.
    void complete() const;
    // Puts a changed row in or out of rows_ as the snapshot's product now is; announced when exposed.
    void retest(int row, bool announce) const;

    QThreadPool &pool_;
    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    CatalogueSnapshot::Query query_;
    // Ascending. All the rows the query keeps, or while rest_ runs the first page: every row kept up
    // to its last. Mutable: a wait for the rest fills it in.
    mutable std::vector<int> rows_;
    mutable std::shared_ptr<RestOfSearch> rest_;
    // Rows changed in place while rest_ runs, tested again when it is in.
    mutable std::vector<int> retest_;
    mutable std::optional<int> count_; // exact when known
    mutable int exposed_ = 0;
    int wanted_ = 0; // cards to expose again once the rest is in
};

} // namespace tillora

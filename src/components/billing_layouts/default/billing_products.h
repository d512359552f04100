#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include "models/product.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tillora {

class CatalogueSnapshot;
class RestOfSearch;

// Products shown by the counter's product panel: a fixed list (the most ordered), or the shared
// catalogue filtered by a substring of name or barcode, in store order. A query that extends the
// last one filters only the rows it left, so typing into a large catalogue stays quick. The view
// gets the matches a page at a time (it fetches more as it scrolls to the end), so a keystroke
// costs the rows shown rather than every match: when the first page is found among the first
// products tested, the keystroke answers with it and the rest are looked for on a worker.
class CounterProductModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProductRole = Qt::UserRole + 1 };
    // Rows exposed at once: more than a tall screen of rows holds.
    static constexpr int kPage = 64;

    explicit CounterProductModel(QObject *parent = nullptr);
    ~CounterProductModel() override;

    // A fixed list, shown as given.
    void setProducts(std::vector<Product> products);
    // The catalogue to search; the current query is applied to it anew.
    void setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue);
    // Trimmed and lower-cased here; the empty query shows every product.
    void setQuery(const QString &query);
    const QString &query() const { return query_; }

    // Any match, exposed yet or not (a row past the first page waits for the rest of the search).
    const Product &productAt(int row) const;
    // How many products match; waits for the rest of a search still running.
    int matchCount() const;
    // The matches found so far: all of them, or a full first page while the rest are looked for.
    // So 0 and 1 are always the exact count, which is what the empty list and Enter ask.
    int knownMatches() const { return int(fixed_ ? fixed_->size() : rows_.size()); }
    // The rows exposed so far.
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // The matches of query_ over catalogue_; narrowing: among the last query's, when all are known.
    void search(bool narrowing, bool reset);
    // Takes the rest of the matches in, waiting for the worker if it is still looking.
    void complete() const;

    std::shared_ptr<const std::vector<Product>> fixed_;
    std::shared_ptr<const CatalogueSnapshot> catalogue_;
    // Of the catalogue: the matches (all, or the first page while rest_ runs), and the rows a
    // narrowing query tests. Mutable: a wait for the rest fills them in.
    mutable std::vector<int> rows_;
    mutable std::shared_ptr<RestOfSearch> rest_;
    int exposed_ = 0;
    QString query_;
};

// The left panel of the default layout: "Most Ordered" (the ten most used products, taken once
// per showing) with a search over the whole catalogue by name or barcode, which follows the
// catalogue's changes. A tap adds one of the product; the list icon opens the product picker.
class BillingProducts : public QWidget {
    Q_OBJECT
public:
    explicit BillingProducts(std::function<void(const Product &)> onProductSelected, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    QLabel *heading() const { return heading_; }
    // The rows shown now: the most used while the search is empty, else the matches.
    CounterProductModel *shownModel() const;
    // Takes the catalogue (both lists) unless it was taken already in this showing.
    void loadCatalogue();

    void select(int row);

private:
    void onQueryChanged(const QString &text);
    void updateShown();
    void openPicker();

    std::function<void(const Product &)> onProductSelected_;
    QLabel *heading_;
    QLineEdit *search_;
    QPushButton *browse_;
    QStackedWidget *pages_;
    QLabel *empty_;
    QListView *list_;
    CounterProductModel *mostUsed_;
    CounterProductModel *catalogue_;
    bool catalogueLoaded_ = false;
};

} // namespace tillora

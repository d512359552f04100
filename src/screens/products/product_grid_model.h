#pragma once

#include <vector>

#include <QAbstractListModel>

#include "models/product.h"

namespace tillora {

// The products grid: row 0 is the add card, row i the (i - 1)th product of the shown list. The
// list is handed in already filtered and ordered; the model only points at it. The view gets the
// products a page at a time (it fetches more as it scrolls to the end): a new list costs the cells
// shown, not a layout of every product.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsAddCardRole = Qt::UserRole + 1 };
    // Products exposed at once: more cards than a large screen holds.
    static constexpr int kPage = 200;

    explicit ProductGridModel(QObject *parent = nullptr);

    void setProducts(std::vector<const Product *> shown);
    // The same query's products after a change of the catalogue: with as many as before, the
    // changed rows are announced instead of a reset; otherwise as many stay exposed as were.
    void replaceProducts(std::vector<const Product *> shown);
    // The product of a row; null for the add card or a row outside the list.
    const Product *productAt(int row) const;
    int productCount() const { return int(shown_.size()); }
    // Every product of the list, exposed or not.
    const std::vector<const Product *> &products() const { return shown_; }

    // The add card and the products exposed so far.
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void reset(std::vector<const Product *> shown, int exposed);

    std::vector<const Product *> shown_;
    int exposed_ = 0;
};

} // namespace tillora

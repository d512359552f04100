#include "screens/products/product_grid_model.h"

#include <algorithm>

namespace tillora {

ProductGridModel::ProductGridModel(QObject *parent) : QAbstractListModel(parent) {}

void ProductGridModel::setProducts(std::vector<const Product *> shown) { reset(std::move(shown), kPage); }

void ProductGridModel::reset(std::vector<const Product *> shown, int exposed) {
    // A reset, not row by row: a keystroke may change every row, and the view relayouts once.
    beginResetModel();
    shown_ = std::move(shown);
    exposed_ = std::min(int(shown_.size()), exposed);
    endResetModel();
}

void ProductGridModel::replaceProducts(std::vector<const Product *> shown) {
    // As many rows as before (a product edited): the cells stay where they are and only the
    // changed ones are drawn again, as laying out hundreds of thousands of cells anew takes longer
    // than a frame. Only the exposed products are compared: the others have no cell yet.
    if (shown.size() != shown_.size()) return reset(std::move(shown), std::max(exposed_, kPage));
    size_t from = 0, to = size_t(exposed_);
    while (from < to && shown[from] == shown_[from]) ++from;
    while (to > from && shown[to - 1] == shown_[to - 1]) --to;
    shown_ = std::move(shown);
    if (from < to) emit dataChanged(index(int(from) + 1), index(int(to))); // rows after the add card
}

const Product *ProductGridModel::productAt(int row) const {
    if (row < 1 || row > exposed_) return nullptr;
    return shown_[size_t(row - 1)];
}

int ProductGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : exposed_ + 1;
}

bool ProductGridModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && exposed_ < int(shown_.size());
}

void ProductGridModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    const int more = std::min(int(shown_.size()) - exposed_, kPage);
    beginInsertRows({}, exposed_ + 1, exposed_ + more); // after the add card
    exposed_ += more;
    endInsertRows();
}

QVariant ProductGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    if (role == IsAddCardRole) return index.row() == 0;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const Product *p = productAt(index.row())) return p->name;
    }
    return {};
}

} // namespace tillora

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
    // than a frame.
    if (shown.size() != shown_.size()) return reset(std::move(shown), std::max(exposed_, kPage));
    const auto first = std::mismatch(shown.begin(), shown.end(), shown_.begin()).first;
    if (first == shown.end()) return;
    const auto last = std::mismatch(shown.rbegin(), shown.rend(), shown_.rbegin()).first;
    const int from = int(first - shown.begin()) + 1, to = int(shown.rend() - last); // rows after the add card
    shown_ = std::move(shown);
    if (from <= exposed_) emit dataChanged(index(from), index(std::min(to, exposed_)));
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

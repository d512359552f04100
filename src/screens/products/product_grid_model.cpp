#include "screens/products/product_grid_model.h"

namespace tillora {

ProductGridModel::ProductGridModel(QObject *parent) : QAbstractListModel(parent) {}

void ProductGridModel::setProducts(std::vector<const Product *> shown) {
    // A reset, not row by row: a keystroke may change every row, and the view relayouts once.
    beginResetModel();
    shown_ = std::move(shown);
    endResetModel();
}

const Product *ProductGridModel::productAt(int row) const {
    if (row < 1 || row > int(shown_.size())) return nullptr;
    return shown_[size_t(row - 1)];
}

int ProductGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(shown_.size()) + 1;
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

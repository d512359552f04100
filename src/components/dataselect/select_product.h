#pragma once

#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include "models/product.h"

class QLineEdit;
class QListView;

namespace tillora {

class LoadStateView;

// The products of one read and the rows a query leaves of them, in store order. The lower-case
// texts are made once per read, so a keystroke over a large catalogue is one pass of substring tests.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { BarcodeRole = Qt::UserRole + 1, PriceRole };

    explicit ProductListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setProducts(std::vector<Product> products);
    // query is already trimmed and lower-cased; the empty query keeps every product.
    void setQuery(const QString &query);

    const Product &productAt(int row) const { return all_.at(shown_.at(row)); }
    std::vector<Product> shownProducts() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter(bool narrowing);

    std::vector<Product> all_;
    std::vector<QString> keys_; // name and barcode in lower case, one text per product
    std::vector<int> shown_;
    QString query_;
};

// The product picker: "Select Product", a search over name and barcode, and the list with each
// price on a brand chip. Inactive products are offered too. A tap hands the product to onSelect;
// the picker never closes itself.
class SelectProduct : public QWidget {
    Q_OBJECT
public:
    explicit SelectProduct(std::function<void(const Product &)> onSelect, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search_; }
    QListView *list() const { return list_; }
    // Shown in place of the list when the products cannot be read.
    LoadStateView *loadState() const { return loadState_; }
    ProductListModel *model() const { return model_; }
    std::vector<Product> shownProducts() const { return model_->shownProducts(); }

private:
    std::function<void(const Product &)> onSelect_;
    QLineEdit *search_;
    QListView *list_;
    LoadStateView *loadState_;
    ProductListModel *model_;
};

} // namespace tillora

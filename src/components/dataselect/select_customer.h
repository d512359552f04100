#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include "models/customer_model.h"

class QLineEdit;
class QListView;
class QPushButton;

namespace tillora {

class LoadStateView;

// The customers of one read and the rows a query leaves of them, in read order.
class CustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PhoneRole = Qt::UserRole + 1, IdRole };

    explicit CustomerListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setCustomers(std::vector<CustomerModel> customers);
    // query is already trimmed and lower-cased; the empty query keeps every customer.
    void setQuery(const QString &query);

    const CustomerModel &customerAt(int row) const { return all_.at(shown_.at(row)); }
    std::vector<CustomerModel> shownCustomers() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    std::vector<CustomerModel> all_;
    std::vector<QString> keys_; // name, phone and e-mail in lower case, one text per customer
    std::vector<int> shown_;
    QString query_;
};

// The customer picker: "Select Customer" with "Add", a search over name, phone and e-mail, and the
// list. A tap hands the customer to onSelect; the picker never closes itself.
class SelectCustomer : public QWidget {
    Q_OBJECT
public:
    SelectCustomer(std::function<void(const CustomerModel &)> onSelect, const std::optional<QString> &selectedId,
                   QWidget *parent = nullptr);

    const std::optional<QString> &selectedId() const { return selectedId_; }
    QLineEdit *searchField() const { return search_; }
    QPushButton *addButton() const { return add_; }
    QListView *list() const { return list_; }
    // Shown in place of the list when the customers cannot be read.
    LoadStateView *loadState() const { return loadState_; }
    CustomerListModel *model() const { return model_; }
    std::vector<CustomerModel> shownCustomers() const { return model_->shownCustomers(); }

    // Reads the customers again (newest first) and applies the current query.
    void reload();

private:
    void openAddDialog();

    std::function<void(const CustomerModel &)> onSelect_;
    std::optional<QString> selectedId_;
    QLineEdit *search_;
    QPushButton *add_;
    QListView *list_;
    LoadStateView *loadState_;
    CustomerListModel *model_;
};

} // namespace tillora

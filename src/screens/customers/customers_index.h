#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QFrame>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

#include "components/common/load_state.h"
#include "models/customer_model.h"

class QLabel;
class QScrollArea;

namespace tillora {

// A customer's card on the customers wall: avatar with the name's first character, the name, and
// the phone ("N/A" without one). A tap opens the edit form.
class CustomerCard : public QAbstractButton {
    Q_OBJECT
public:
    CustomerCard(const CustomerModel &customer, std::function<void(const CustomerModel &)> onEdited,
                 QWidget *parent = nullptr);

    const CustomerModel &customer() const { return customer_; }
    QString avatarText() const;
    QString nameText() const;
    QString phoneText() const;
    QSize sizeHint() const override { return {200, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomerModel customer_;
    QLabel *avatar_;
    QLabel *name_;
    QLabel *phone_;
};

// Builds the card of a customer; onEdited gets the record after a stored edit.
CustomerCard *singleCustomer(const CustomerModel &customer, std::function<void(const CustomerModel &)> onEdited = {},
                             QWidget *parent = nullptr);

// The "Customers" page: the heading, "Add Customer", and the customers' cards, newest first. The list
// is read once when the page is made; adding puts the new card first, editing updates its card.
class CustomersIndex : public QWidget {
    Q_OBJECT
public:
    explicit CustomersIndex(QWidget *parent = nullptr);

    const std::vector<CustomerModel> &customers() const { return customers_; }
    QList<CustomerCard *> cards() const;
    // The "Add Customer" button on show: in the header, or in the empty-list box.
    QPushButton *addButton() const { return addButton_; }
    // The empty-list box, or null while customers are listed.
    QFrame *emptyBox() const { return emptyBox_; }
    // The read-failure state, or null while the customers could be read.
    LoadStateView *loadState() const { return loadState_; }

private:
    void rebuild();
    void openAdd();
    void replaceCustomer(const CustomerModel &changed);
    QPushButton *makeAddButton(QWidget *parent);

    std::vector<CustomerModel> customers_;
    QWidget *headerSlot_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QPointer<QPushButton> addButton_;
    QPointer<QPushButton> headerAdd_;
    QPointer<QFrame> emptyBox_;
    QPointer<LoadStateView> loadState_;
    std::optional<QString> readError_;
    std::vector<QPointer<CustomerCard>> cards_;
};

} // namespace tillora

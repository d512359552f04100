#pragma once

#include <vector>

#include <QFrame>
#include <QWidget>

#include "models/vendor.h"

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tillora {

class LoadStateView;

// One vendor: avatar and name, the contact lines, "Edit" and "Delete".
class VendorCard : public QFrame {
    Q_OBJECT
public:
    VendorCard(const Vendor &vendor, std::function<void()> onEdit, std::function<void()> onDelete,
               QWidget *parent = nullptr);
    const Vendor &vendor() const { return vendor_; }
    QPushButton *editButton() const { return edit_; }
    QPushButton *deleteButton() const { return delete_; }
    // The texts of the info rows, top to bottom.
    QStringList infoTexts() const;

private:
    Vendor vendor_;
    QPushButton *edit_;
    QPushButton *delete_;
};

// The "Vendors" tab: search, add, edit and delete vendors.
class VendorsTab : public QWidget {
    Q_OBJECT
public:
    explicit VendorsTab(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search_; }
    QPushButton *addButton() const { return add_; }
    QList<VendorCard *> cards() const;
    LoadStateView *stateView() const { return state_; }

    void loadVendors();
    // The confirmation before a vendor is deleted.
    void confirmDelete(const Vendor &vendor);

private:
    QLineEdit *search_;
    QPushButton *add_;
    QScrollArea *scroll_;
    LoadStateView *state_ = nullptr;
};

} // namespace tillora

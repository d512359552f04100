#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "models/purchase.h"
#include "models/vendor.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tillora {

class Currency;

// The full page that creates a purchase or edits one: vendor, lines, tax rate, notes, and the
// summary with the save buttons. It closes through the root navigation; onClosed gets true after
// a save and false on "Cancel".
class AddEditPurchase : public QWidget {
    Q_OBJECT
public:
    AddEditPurchase(std::optional<Purchase> purchase, std::function<void(bool)> onClosed, QWidget *parent = nullptr);

    // Pushes the page onto the root navigation.
    static AddEditPurchase *open(std::optional<Purchase> purchase, std::function<void(bool)> onClosed);

    void addItem(const QString &productId, const QString &productName, double quantity, double unitPrice);
    void removeItem(int index);
    // Checks, stores and waits for the write; closes with true once it is stored.
    void savePurchase(bool markAsReceived = false);
    void setVendor(const Vendor &vendor);

    const std::vector<PurchaseItem> &items() const { return items_; }
    const std::optional<Vendor> &vendor() const { return vendor_; }
    double taxRate() const { return taxRate_; }
    QPushButton *vendorSelector() const { return vendorSelector_; }
    QPushButton *addItemButton() const { return addItem_; }
    QLineEdit *taxRateField() const { return taxField_; }
    QLabel *taxRateMessage() const { return taxMessage_; }
    QPlainTextEdit *notesField() const { return notes_; }
    QLabel *taxLabel() const { return taxLabel_; }
    Currency *subtotalAmount() const { return subtotal_; }
    Currency *taxAmount() const { return tax_; }
    Currency *totalAmount() const { return total_; }
    // "Save & Mark Received" and "Save as Pending" for a new purchase, "Update Purchase" for one edited;
    // each button's accessible name is its label.
    QList<QPushButton *> saveButtons() const { return saveButtons_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The texts of one table row: product, quantity, unit price, total.
    QStringList rowTexts(int index) const;

private:
    QWidget *section(const QString &heading, QWidget *body, QWidget *action, QWidget *parent);
    void openVendorPicker();
    void openItemDialog();
    void rebuildItems();
    void refreshSummary();
    void readTaxRate(const QString &typed);
    void refreshVendor();
    void closePage(bool saved);
    void setSaving(bool saving);

    std::optional<Purchase> purchase_;
    std::function<void(bool)> onClosed_;
    std::optional<Vendor> vendor_;
    std::vector<PurchaseItem> items_;
    double taxRate_ = 0.0;
    // Why the typed rate is refused (beyond 0 to 100), empty while it is accepted.
    QString taxRefusal_;
    bool closed_ = false;

    QPushButton *vendorSelector_;
    QPushButton *addItem_;
    QWidget *itemsBox_;
    QLineEdit *taxField_;
    QLabel *taxMessage_;
    QPlainTextEdit *notes_;
    QLabel *taxLabel_;
    Currency *subtotal_;
    Currency *tax_;
    Currency *total_;
    QList<QPushButton *> saveButtons_;
    QPushButton *cancel_;
};

} // namespace tillora

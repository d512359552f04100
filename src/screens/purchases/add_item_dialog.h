#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "models/product.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class CatalogueSnapshot;
class OverlayDialog;
class ToggleSwitch;

// What the item dialog hands back: a catalogue product or a custom item, with the amounts.
struct AddItemResult {
    double quantity = 0.0;
    double unitPrice = 0.0;
    std::optional<Product> product;
    bool customItem = false;
    QString itemName; // trimmed; custom items only
};

// "Add Item": a product from the catalogue or a custom item, a quantity and a unit price.
class AddItemDialog : public QWidget {
    Q_OBJECT
public:
    explicit AddItemDialog(QWidget *parent = nullptr);

    // Opens the dialog; onAdded gets the result of "Add Item".
    static AddItemDialog *open(std::function<void(const AddItemResult &)> onAdded);

    ToggleSwitch *customSwitch() const { return custom_; }
    QPushButton *productSelector() const { return selector_; }
    QLineEdit *itemNameField() const { return itemName_; }
    QLineEdit *quantityField() const { return quantity_; }
    QLineEdit *unitPriceField() const { return unitPrice_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *cancelButton() const { return cancel_; }
    const std::optional<Product> &chosenProduct() const { return product_; }

    void setCustom(bool custom);
    void chooseProduct(const Product &product);
    // Runs the checks; a failure is a red message and the dialog stays.
    void submit();

private:
    void openProductPicker();
    void refreshSelector();

    std::shared_ptr<const CatalogueSnapshot> catalogue_;
    std::vector<int> rows_; // the catalogue's rows in store order
    QString productsError_;
    std::optional<Product> product_;
    std::function<void(const AddItemResult &)> onAdded_;
    OverlayDialog *dialog_ = nullptr;
    ToggleSwitch *custom_;
    QPushButton *selector_;
    QWidget *customBox_;
    QLineEdit *itemName_;
    QLineEdit *quantity_;
    QLineEdit *unitPrice_;
    QPushButton *add_;
    QPushButton *cancel_;
};

} // namespace tillora

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "models/category.h"
#include "models/product.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class OverlayDialog;
class SubmitButton;

// The one product form: adds a product, or edits and deletes the one it is given. Validation runs
// on submit; "Add Product" / "Update Product" and "Delete" ignore presses while their write is
// pending, and a failed write keeps the form open with the reason in red.
class ProductForm : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const Product &)> onSaved;   // onAdded or onUpdated
        std::function<void(const QString &)> onDeleted; // edit mode only
    };

    // Add mode: initialCategory preselects a category.
    ProductForm(const std::vector<Category> &categories, const std::optional<QString> &initialCategory, Actions actions,
                QWidget *parent = nullptr);
    // Edit mode.
    ProductForm(const std::vector<Category> &categories, const Product &product, Actions actions, QWidget *parent = nullptr);

    bool isEditMode() const { return editing_.has_value(); }
    // Fills the fields from a product (edit mode opens with this).
    void fillFrom(const Product &product);
    // Checks the fields and shows the messages; true when the form may be stored.
    bool validate();
    void submit();
    void confirmDelete();

    QLineEdit *nameField() const { return name_; }
    QLineEdit *priceField() const { return price_; }
    QLineEdit *costField() const { return cost_; }
    QComboBox *unitField() const { return unit_; }
    QLineEdit *stockField() const { return stock_; }
    QLineEdit *barcodeField() const { return barcode_; }
    QComboBox *categoryField() const { return category_; }
    QComboBox *taxTypeField() const { return taxType_; }
    QLineEdit *taxRateField() const { return taxRate_; }
    QLineEdit *imageField() const { return image_; }
    SubmitButton *submitButton() const { return submit_; }
    QPushButton *deleteButton() const { return delete_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The visible validation messages, in form order.
    QStringList messages() const;

private:
    ProductForm(const std::vector<Category> &categories, std::optional<Product> editing, Actions actions, QWidget *parent);
    Product built() const;
    void setBusy(bool busy);
    void closeDialog();

    std::vector<Category> categories_;
    std::optional<Product> editing_;
    Actions actions_;
    bool busy_ = false;
    // The product's own category when the list does not hold it: kept unless another is chosen.
    std::optional<QString> hiddenCategory_;

    QLineEdit *name_;
    QLineEdit *price_;
    QLineEdit *cost_;
    QComboBox *unit_;
    QLineEdit *stock_;
    QLineEdit *barcode_;
    QComboBox *category_;
    QComboBox *taxType_;
    QLineEdit *taxRate_;
    QLineEdit *image_;
    QLabel *nameError_;
    QLabel *priceError_;
    QLabel *costError_;
    QLabel *stockError_;
    QLabel *unitError_;
    QLabel *taxTypeError_;
    QLabel *taxRateError_;
    SubmitButton *submit_;
    QPushButton *delete_ = nullptr;
    QPushButton *cancel_;
};

// Open the form in a dialog over the whole window and return at once.
OverlayDialog *addProduct(const std::vector<Category> &categories, std::function<void(const Product &)> onAdded,
                          const std::optional<QString> &initialCategory);
OverlayDialog *editProduct(const std::vector<Category> &categories, std::function<void(const Product &)> onUpdated,
                           std::function<void(const QString &)> onDeleted, const Product &product);

} // namespace tillora

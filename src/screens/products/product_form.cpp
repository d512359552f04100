/*
 * Builds the product form's fields in a scrolling two-column grid, fills them from a product in
 * edit mode, checks them on submit, turns them into a Product and writes or deletes it through
 * ProductDB without blocking. Control runs constructor, then fillFrom in edit mode, then submit:
 * validate, built, setBusy, saveProduct, and a callback that calls the action, closes the
 * enclosing OverlayDialog and shows a toast. The busy_ flag is shared by submit, Cancel and
 * confirmDelete, so none of them acts while a write is pending. addProduct and editProduct put a
 * new form in an OverlayDialog and focus its name field.
 */
#include "screens/products/product_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "components/common/form_fields.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "constants/measure_units.h"
#include "controllers/app_context.h"
#include "controllers/async.h"
#include "db/product_db.h"
#include "screens/products/delete_confirmation.h"
#include "screens/products/product_form_style.h"
#include "utils/future_failure.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Data values of the tax type combo; fillFrom and built map them to Product::tax: default to no
// value, none to 0.0, custom to the rate field's number.
const QString kDefaultTax = QStringLiteral("default");
const QString kNoTax = QStringLiteral("none");
const QString kCustomTax = QStringLiteral("custom");

NumberField priceKind() { return typedMoneyField(QStringLiteral("Selling Price")); }
NumberField costKind() { return typedMoneyField(QStringLiteral("Cost Price")); }
NumberField stockKind() { return stockField(QStringLiteral("Stock Quantity")); }
NumberField rateKind() { return withDecimals(taxRateField(QStringLiteral("Tax Rate")), 2); }

// Only an empty field (cost, stock) is stored as 0: text that is no number is refused on submit.
double numberOf(const QLineEdit *field, const NumberField &kind) { return readNumber(field->text(), kind).valueOr(0.0); }

} // namespace

// Add mode delegates with no product, then preselects; with no initialCategory, or one the list
// lacks, findData gives -1 and the combo shows its placeholder.
ProductForm::ProductForm(const std::vector<Category> &categories, const std::optional<QString> &initialCategory,
                         Actions actions, QWidget *parent)
    : ProductForm(categories, std::optional<Product>(), std::move(actions), parent) {
    const int index = initialCategory ? category_->findData(*initialCategory) : -1;
    category_->setCurrentIndex(index);
}

// Edit mode delegates with the product, which also creates the Delete button, then fills the
// fields from it.
ProductForm::ProductForm(const std::vector<Category> &categories, const Product &product, Actions actions, QWidget *parent)
    : ProductForm(categories, std::optional<Product>(product), std::move(actions), parent) {
    fillFrom(product);
}

// Size follows the main window, or 1280 by 800 without one: width is 40% of it, at least 420, so
// 1280 gives 512 and 900 gives 420.
ProductForm::ProductForm(const std::vector<Category> &categories, std::optional<Product> editing, Actions actions,
                         QWidget *parent)
    : QWidget(parent), categories_(categories), editing_(std::move(editing)), actions_(std::move(actions)) {
    setObjectName(editing_ ? QStringLiteral("editProductForm") : QStringLiteral("addProductForm"));
    theme::setLook(this, theme::Look::form);
    QWidget *window = AppContext::instance().mainWindow();
    const int windowWidth = window ? window->width() : 1280;
    const int windowHeight = window ? window->height() : 800;
    setFixedWidth(std::max(420, int(windowWidth * 0.4)));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->setSpacing(12);
    QLabel *heading = title(editing_ ? QStringLiteral("Edit Product") : QStringLiteral("Add New Product"),
                            {.color = theme::brand(), .size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("formTitle"));
    outer->addWidget(heading);

    auto *fields = new QWidget;
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 4, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);

    name_ = lineField(QStringLiteral("productName"), 42);
    price_ = lineField(QStringLiteral("productPrice"), 42);
    cost_ = lineField(QStringLiteral("productCost"), 42);
    unit_ = formCombo(QStringLiteral("productUnit"), QStringLiteral("Select Unit"));
    for (const MeasureUnit &u : measureUnits()) unit_->addItem(u.name, u.symbol);
    // Preselects the unit whose data is "pc"; if measureUnits holds none, the index is -1 and
    // validate asks for a unit.
    unit_->setCurrentIndex(unit_->findData(QStringLiteral("pc")));
    stock_ = lineField(QStringLiteral("productStock"), 42);
    // The number fields take every key: a filter that dropped a comma or an "e" unseen would change
    // the number ("1,5" to 15, "1e308" to 1308). The reader names what is wrong on submit.
    barcode_ = lineField(QStringLiteral("productBarcode"), 42);
    category_ = formCombo(QStringLiteral("productCategory"), QStringLiteral("Select Category"));
    for (const Category &c : categories_) category_->addItem(c.name, c.id);
    // -1 shows the "Select Category" placeholder; the add-mode constructor may choose one
    // afterwards.
    category_->setCurrentIndex(-1);
    taxType_ = formCombo(QStringLiteral("productTaxType"), QStringLiteral("Select Tax Type"));
    taxType_->addItem(QStringLiteral("Default Tax"), kDefaultTax);
    taxType_->addItem(QStringLiteral("No Tax"), kNoTax);
    taxType_->addItem(QStringLiteral("Custom Tax"), kCustomTax);
    // Default Tax starts selected, so the rate field starts disabled until Custom Tax is picked.
    taxType_->setCurrentIndex(0);
    taxRate_ = lineField(QStringLiteral("productTaxRate"), 42);
    taxRate_->setEnabled(false);
    image_ = lineField(QStringLiteral("productImage"), 42);

    nameError_ = fieldMessage(fields);
    priceError_ = fieldMessage(fields);
    costError_ = fieldMessage(fields);
    stockError_ = fieldMessage(fields);
    unitError_ = fieldMessage(fields);
    taxTypeError_ = fieldMessage(fields);
    taxRateError_ = fieldMessage(fields);

    grid->addWidget(labelledField(QStringLiteral("Product Name *"), name_, nameError_), 0, 0, 1, 2, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Selling Price*"), price_, priceError_), 1, 0, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Cost Price"), cost_, costError_), 1, 1, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Measure Unit *"), unit_, unitError_), 2, 0, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Stock Quantity"), stock_, stockError_), 2, 1, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Barcode"), barcode_), 3, 0, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Category"), category_), 3, 1, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Tax Type *"), taxType_, taxTypeError_), 4, 0, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Tax Rate"), taxRate_, taxRateError_), 4, 1, Qt::AlignTop);
    grid->addWidget(labelledField(QStringLiteral("Image URL"), image_), 5, 0, 1, 2, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFields"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(fields);
    // The fields scroll above this height: window height less 220, at least 300, so an 800-pixel
    // window gives 580.
    scroll->setMaximumHeight(std::max(300, windowHeight - 220));
    scroll->setStyleSheet(theme::scrollGroundSheet(theme::surface()));
    // Room for the field messages too, so showing one does not make the fields scroll.
    scroll->setMinimumHeight(std::min(fields->sizeHint().height() + 7 * 18, scroll->maximumHeight()));
    outer->addWidget(scroll, 1);

    // A disabled rate field keeps its text, but validate and built read it only for Custom Tax.
    connect(taxType_, &QComboBox::currentIndexChanged, this, [this] {
        taxRate_->setEnabled(taxType_->currentData().toString() == kCustomTax);
    });
    // activated fires only on a user's choice, not on setCurrentIndex, so fillFrom's own selection
    // keeps hiddenCategory_ while any pick by the user drops it.
    connect(category_, &QComboBox::activated, this, [this] { hiddenCategory_.reset(); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    // Only edit mode gets Delete; in add mode delete_ stays nullptr, which setBusy checks.
    if (editing_) {
        delete_ = primaryButton(QIcon(), QStringLiteral("Delete"), [this] { confirmDelete(); },
                                {.backgroundColor = theme::failure()});
        delete_->setObjectName(QStringLiteral("deleteProductButton"));
        delete_->setAutoDefault(false);
        buttons->addWidget(delete_);
    }
    cancel_ = textButton(QStringLiteral("Cancel"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Cancel does nothing while a save or delete is pending.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (!busy_) closeDialog();
    });
    buttons->addWidget(cancel_);
    submit_ = new SubmitButton([this] { submit(); }, false,
                               editing_ ? QStringLiteral("Update Product") : QStringLiteral("Add Product"), false, false, this);
    // The Enter that ends a scanned barcode must not submit the form.
    submit_->setAutoDefault(false);
    submit_->setFixedWidth(190); // room for "Update Product"
    buttons->addWidget(submit_);
    buttons->addStretch();
    outer->addLayout(buttons);
}

// Also sets editing_, so built afterwards copies this product. Money is written with two decimals,
// the stock as a whole number.
void ProductForm::fillFrom(const Product &product) {
    editing_ = product;
    name_->setText(product.name);
    price_->setText(toFixed(product.price, 2));
    cost_->setText(toFixed(product.costPrice, 2));
    stock_->setText(wholeNumberText(product.stock));
    barcode_->setText(product.barcode);
    image_->setText(product.imageUrl);
    const QString category = product.category.value_or(QString());
    // No category gives -1; a category the list lacks also gives -1 and is kept in
    // hiddenCategory_, so saving without touching the combo keeps it.
    category_->setCurrentIndex(category.isEmpty() ? -1 : category_->findData(category));
    hiddenCategory_.reset();
    if (!category.isEmpty() && category_->currentIndex() < 0) hiddenCategory_ = category;
    // A unit missing from the list leaves the combo empty, and validate then asks for one.
    unit_->setCurrentIndex(unit_->findData(product.weightUnit));
    // Tax maps back as built writes it: no value to Default Tax with an empty rate, exactly 0.0 to
    // No Tax, anything else to Custom Tax, e.g. 7.5 shown as "7.50".
    if (!product.tax) {
        taxType_->setCurrentIndex(taxType_->findData(kDefaultTax));
        taxRate_->clear();
    } else if (*product.tax == 0.0) {
        taxType_->setCurrentIndex(taxType_->findData(kNoTax));
        taxRate_->setText(QStringLiteral("0.0"));
    } else {
        taxType_->setCurrentIndex(taxType_->findData(kCustomTax));
        taxRate_->setText(toFixed(*product.tax, 2));
    }
}

// Every check runs, none stops early, so all the messages show at once; ok is the AND of their
// results.
bool ProductForm::validate() {
    // Emptiness of the raw text: a name of spaces passes (and is stored trimmed).
    bool ok = true;
    auto check = [&ok](QWidget *field, QLabel *message, bool valid, const QString &text) {
        showFieldMessage(field, message, valid ? QString() : text);
        ok = ok && valid;
    };
    // A number beyond its field's range, a stock with a fraction, a third decimal, a comma the locale
    // does not write or text that is no number is refused with the reader's message, the text left
    // as typed.
    auto checkNumber = [&check](QLineEdit *field, QLabel *message, const NumberField &kind) {
        const NumberReading r = readNumber(field->text(), kind);
        // Non-empty text that is not a number names the field, e.g. "Cost Price must be a number";
        // every other reading, an empty field's included, passes or fails by isRefused with the
        // reader's own message.
        if (r.kind == NumberReading::Kind::notANumber && !field->text().trimmed().isEmpty())
            check(field, message, false, kind.name + QStringLiteral(" must be a number"));
        else
            check(field, message, !r.isRefused(), r.message);
    };
    const bool customTax = taxType_->currentData().toString() == kCustomTax;
    check(name_, nameError_, !name_->text().isEmpty(), QStringLiteral("Please enter a product name"));
    // The selling price is required: empty text is refused here before the reader sees it, while
    // cost and stock may stay empty.
    if (price_->text().isEmpty()) check(price_, priceError_, false, QStringLiteral("Please enter a selling price"));
    else checkNumber(price_, priceError_, priceKind());
    checkNumber(cost_, costError_, costKind());
    check(unit_, unitError_, unit_->currentIndex() >= 0, QStringLiteral("Please select a measure unit"));
    checkNumber(stock_, stockError_, stockKind());
    check(taxType_, taxTypeError_, taxType_->currentIndex() >= 0, QStringLiteral("Please select a tax type"));
    // The rate is required only for Custom Tax; otherwise its message is cleared so a rate left
    // from before cannot block the form.
    if (customTax && taxRate_->text().isEmpty()) check(taxRate_, taxRateError_, false, QStringLiteral("Please enter a tax rate"));
    else if (customTax) checkNumber(taxRate_, taxRateError_, rateKind());
    else check(taxRate_, taxRateError_, true, {});
    return ok;
}

// The unit message comes before the stock one, matching the grid's row order; hidden or empty
// labels are skipped.
QStringList ProductForm::messages() const {
    QStringList shown;
    for (QLabel *m : {nameError_, priceError_, costError_, unitError_, stockError_, taxTypeError_, taxRateError_})
        if (!m->isHidden() && !m->text().isEmpty()) shown.append(m->text());
    return shown;
}

// Expects validate to have passed: numberOf turns an empty field into 0, and the stock is cut to
// qint64, which is whole since validate refuses fractions.
Product ProductForm::built() const {
    std::optional<double> tax;
    const QString type = taxType_->currentData().toString();
    if (type == kNoTax) tax = 0.0;
    else if (type == kCustomTax) tax = numberOf(taxRate_, rateKind());
    QString category = category_->currentIndex() >= 0 ? category_->currentData().toString() : QString();
    // With no category selected, the product's unlisted category is kept unless the user chose
    // another.
    if (category.isEmpty() && hiddenCategory_) category = *hiddenCategory_;
    const QString name = name_->text().trimmed();
    const double price = numberOf(price_, priceKind());
    const double cost = numberOf(cost_, costKind());
    const auto stock = qint64(numberOf(stock_, stockKind()));
    const QString barcode = barcode_->text().trimmed();
    const QString image = image_->text().trimmed();
    const QString unit = unit_->currentData().toString();
    // Add mode makes a new product; edit mode copies the edited one with these fields set.
    if (!editing_) {
        Product p = Product::create(name, barcode, price, cost, category, stock, image);
        p.weightUnit = unit;
        p.tax = tax;
        return p;
    }
    return editing_->copyWith([&](Product &p) {
        p.name = name;
        p.price = price;
        p.costPrice = cost;
        p.stock = stock;
        p.barcode = barcode;
        p.imageUrl = image;
        p.category = category;
        p.weightUnit = unit;
        p.tax = tax;
    });
}

// Shows the submit spinner and disables Delete; busy_ makes submit, Cancel and confirmDelete
// ignore presses.
void ProductForm::setBusy(bool busy) {
    busy_ = busy;
    submit_->setLoading(busy);
    if (delete_) delete_->setEnabled(!busy);
}

void ProductForm::submit() {
    if (busy_ || !validate()) return;
    const Product product = built();
    setBusy(true);
    // The product is captured by value, so the callback still has it after submit returns.
    whenDone(this, attempt([&] { return ProductDB::saveProduct(product); }), [this, product](QFuture<void> saved) {
        // Busy ends before the result is checked, so after a failure the form stays open and can
        // be submitted again.
        setBusy(false);
        if (const auto reason = failureOf(saved)) {
            showFailure(QStringLiteral("Could not save the product"), *reason);
            return;
        }
        // Read before editing_ changes: in edit mode editing_ becomes the saved product, so a
        // later save copies from it; in add mode it stays empty.
        const bool added = !editing_;
        editing_ = editing_ ? std::optional<Product>(product) : std::nullopt;
        if (actions_.onSaved) actions_.onSaved(product);
        closeDialog();
        showSuccess(added ? QStringLiteral("Product Added") : QStringLiteral("Product Updated"));
    });
}

void ProductForm::confirmDelete() {
    if (!editing_ || busy_) return;
    // The confirmation answers later, when the form may be gone; the QPointer turns null then and
    // the handler returns.
    QPointer<ProductForm> self(this);
    showDeleteConfirmation(QStringLiteral("Delete Product"), QStringLiteral("Are you sure you want to delete this product?"),
                           [self] {
                               if (!self || self->busy_) return;
                               // The id is copied first, so the delete and its callback do not
                               // read editing_ again.
                               const QString id = self->editing_->id;
                               self->setBusy(true);
                               whenDone(self.data(), attempt([&] { return ProductDB::deleteProduct(id); }),
                                        [form = self.data(), id](QFuture<void> deleted) {
                                            form->setBusy(false);
                                            if (const auto reason = failureOf(deleted)) {
                                                showFailure(QStringLiteral("Could not delete the product"), *reason);
                                                return;
                                            }
                                            // In add mode onDeleted is empty, but Delete exists
                                            // only in edit mode.
                                            if (form->actions_.onDeleted) form->actions_.onDeleted(id);
                                            form->closeDialog();
                                            showSuccess(QStringLiteral("Product Deleted"));
                                        });
                           });
}

// Walks up the parents to the nearest OverlayDialog and accepts it; a form with no such ancestor
// stays open.
void ProductForm::closeDialog() {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->accept();
            return;
        }
}

namespace {
// The dialog is built around the form, opened without waiting, and focus goes to the name field.
OverlayDialog *openForm(ProductForm *form) {
    auto *dialog = new OverlayDialog(form);
    dialog->open();
    form->nameField()->setFocus(Qt::PopupFocusReason);
    return dialog;
}
} // namespace

OverlayDialog *addProduct(const std::vector<Category> &categories, std::function<void(const Product &)> onAdded,
                          const std::optional<QString> &initialCategory) {
    // Add mode passes an empty onDeleted.
    return openForm(new ProductForm(categories, initialCategory, {std::move(onAdded), {}}));
}

OverlayDialog *editProduct(const std::vector<Category> &categories, std::function<void(const Product &)> onUpdated,
                           std::function<void(const QString &)> onDeleted, const Product &product) {
    return openForm(new ProductForm(categories, product, {std::move(onUpdated), std::move(onDeleted)}));
}

} // namespace tillora

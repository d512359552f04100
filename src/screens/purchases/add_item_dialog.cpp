/*
 * Shows a modal form for one purchase line: either a product from the in-memory catalogue or a
 * custom item typed by name, with its quantity and unit price. open builds the form, stores the
 * callback and shows the form inside an OverlayDialog; Cancel rejects the dialog without calling
 * back. The product picker lists rows from a catalogue snapshot taken when the form is built, but
 * the chosen product is read again from ProductDB before use. submit validates the entries,
 * accepts the dialog and hands an AddItemResult to the callback.
 */
#include "screens/purchases/add_item_dialog.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/icons.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/product_catalogue.h"
#include "db/product_db.h"
#include "screens/more/addons/toggle_switch.h"
#include "screens/purchases/purchase_widgets.h"
#include "screens/purchases/selection_dialog.h"
#include "utils/number_field.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {


QLabel *caption(const QString &content, QWidget *parent) {
    return text(content, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textCaption}, parent);
}

} // namespace

// The snapshot and its store-ordered rows are taken once; when the catalogue reports a read
// failure, rows_ stays empty and the error is kept for the picker to show.
AddItemDialog::AddItemDialog(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addItemDialog"));
    setFixedWidth(500);
    // The catalogue the counter keeps in memory: a supermarket's products are not decoded again here.
    ProductCatalogue &catalogue = ProductCatalogue::shared();
    catalogue_ = catalogue.snapshot();
    if (const std::optional<ReadError> failure = catalogue.readFailure())
        productsError_ = *failure;
    else
        rows_ = catalogue_->rows({.storeOrder = true});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    QLabel *heading = title(QStringLiteral("Add Item"), {.color = theme::brand(), .size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    top->addWidget(heading, 1);
    top->addWidget(text(QStringLiteral("Custom Item"), {.color = theme::textDark(), .size = theme::textBody}, this));
    custom_ = new ToggleSwitch(false, this);
    custom_->setObjectName(QStringLiteral("customItemSwitch"));
    // The switch only reports a requested change; setCustom sets its state, so the switch and the
    // visible fields change together.
    connect(custom_, &ToggleSwitch::changeRequested, this, &AddItemDialog::setCustom);
    top->addWidget(custom_);
    column->addLayout(top);

    selector_ = new QPushButton(this);
    selector_->setObjectName(QStringLiteral("productSelector"));
    selector_->setCursor(Qt::PointingHandCursor);
    selector_->setFixedHeight(44);
    selector_->setAutoDefault(false);
    theme::setLook(selector_, theme::Look::selector);
    theme::setPixelSize(selector_, theme::textBody);
    connect(selector_, &QPushButton::clicked, this, &AddItemDialog::openProductPicker);
    column->addWidget(selector_);
    customBox_ = new QWidget(this);
    auto *customColumn = new QVBoxLayout(customBox_);
    customColumn->setContentsMargins(0, 0, 0, 0);
    customColumn->addWidget(caption(QStringLiteral("Item Name *"), customBox_));
    itemName_ = purchase_ui::field(QStringLiteral("e.g., Raw Chicken, Flour, Oil"), customBox_);
    itemName_->setObjectName(QStringLiteral("itemNameField"));
    customColumn->addWidget(itemName_);
    customBox_->hide();
    column->addWidget(customBox_);

    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(12);
    auto *quantityColumn = new QVBoxLayout;
    quantityColumn->addWidget(caption(QStringLiteral("Quantity"), this));
    quantity_ = purchase_ui::field(QStringLiteral("Quantity"), this);
    quantity_->setObjectName(QStringLiteral("quantityField"));
    // Quantity starts at 1; the unit price stays empty until a product is chosen or a price is
    // typed.
    quantity_->setText(QStringLiteral("1"));
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantityColumn->addWidget(quantity_);
    auto *priceColumn = new QVBoxLayout;
    priceColumn->addWidget(caption(QStringLiteral("Unit Price"), this));
    unitPrice_ = purchase_ui::field(QStringLiteral("Unit Price"), this);
    unitPrice_->setObjectName(QStringLiteral("unitPriceField"));
    unitPrice_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    priceColumn->addWidget(unitPrice_);
    amounts->addLayout(quantityColumn);
    amounts->addLayout(priceColumn);
    column->addLayout(amounts);

    column->addWidget(br(6, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textDark(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (dialog_) dialog_->reject();
    });
    buttons->addWidget(cancel_);
    add_ = primaryButton(icons::plus(theme::onFill()), QStringLiteral("Add Item"), [this] { submit(); }, {}, this);
    add_->setObjectName(QStringLiteral("addItemButton"));
    buttons->addWidget(add_);
    column->addLayout(buttons);
    refreshSelector();
}

// The form is created without a parent and handed to the OverlayDialog; Cancel and submit close
// through dialog_, so it must be set before they are used.
AddItemDialog *AddItemDialog::open(std::function<void(const AddItemResult &)> onAdded) {
    auto *form = new AddItemDialog;
    form->onAdded_ = std::move(onAdded);
    form->dialog_ = new OverlayDialog(form, true);
    form->dialog_->open();
    return form;
}

// Switching to custom drops the chosen product, and switching back clears the typed name; quantity
// and unit price are kept either way.
void AddItemDialog::setCustom(bool custom) {
    custom_->setOn(custom);
    if (custom)
        product_.reset();
    else
        itemName_->clear();
    selector_->setVisible(!custom);
    customBox_->setVisible(custom);
    if (custom) itemName_->setFocus();
    refreshSelector();
}

void AddItemDialog::chooseProduct(const Product &product) {
    product_ = product;
    // The product's cost price fills the unit price with two decimals and can still be edited.
    unitPrice_->setText(toFixed(product.costPrice, 2));
    refreshSelector();
}

void AddItemDialog::refreshSelector() {
    selector_->setText(product_ ? product_->name : QStringLiteral("Select Product"));
    theme::setLookFlag(selector_, "chosen", product_.has_value());
}

void AddItemDialog::openProductPicker() {
    // A catalogue read failure from construction is shown here in place of an empty list.
    if (!productsError_.isEmpty()) {
        showFailure(readFailureText(QStringLiteral("products"), productsError_));
        return;
    }
    QPointer<AddItemDialog> self(this);
    // Rows are built on demand from copies of the snapshot and its index list, so the dialog reads
    // the same list it was given the count of.
    auto rowAt = [catalogue = catalogue_, rows = rows_](int i) {
        const Product &p = catalogue->at(rows[size_t(i)]);
        return SelectionRow{p.name, QStringLiteral("Cost: ") + toFixed(p.costPrice, 2)};
    };
    openSelectionDialog(QStringLiteral("Select Product"), int(rows_.size()), rowAt, false, 500, [self](int i) {
        if (!self) return;
        // The catalogue may trail a write by an event: the product is taken as stored.
        const Product &listed = self->catalogue_->at(self->rows_.at(size_t(i)));
        std::optional<Product> stored;
        // A read error, or a product missing since the snapshot, stops the choice with a message;
        // any previously chosen product stays chosen.
        try {
            stored = ProductDB::getProduct(listed.id);
        } catch (const std::exception &e) {
            return showFailure(readFailureText(QStringLiteral("products"), QString::fromUtf8(e.what())));
        }
        if (!stored) return showFailure(QStringLiteral("Product not found"));
        self->chooseProduct(*stored);
    });
}

void AddItemDialog::submit() {
    const bool custom = custom_->isOn();
    // Checks stop at the first failure: product or name, then the quantity and price readings,
    // then positivity, then the line total. For example, quantity 3 at 2.50 passes with a line
    // total of 7.50.
    if (!custom && !product_) return showFailure(QStringLiteral("Please select a product"));
    const QString name = itemName_->text().trimmed();
    if (custom && name.isEmpty()) return showFailure(QStringLiteral("Please enter item name"));
    const NumberReading quantity = readNumber(quantity_->text(), tillora::quantityField(QStringLiteral("Quantity")));
    if (quantity.isRefused()) return showFailure(quantity.message);
    const NumberReading price = readNumber(unitPrice_->text(), typedMoneyField(QStringLiteral("Unit Price")));
    if (price.isRefused()) return showFailure(price.message);
    // Text that is no number counts as 0, and is refused like 0.
    if (!(quantity.valueOr(0) > 0) || !(price.valueOr(0) > 0))
        return showFailure(QStringLiteral("Invalid quantity or price"));
    if (!isMoneyInRange(quantity.value * price.value))
        return showFailure(tooLargeMessage(QStringLiteral("The line total")));
    AddItemResult result;
    result.quantity = quantity.value;
    result.unitPrice = price.value;
    if (custom) {
        result.customItem = true;
        result.itemName = name;
    } else {
        // Only catalogue results carry product; custom results carry customItem and itemName
        // instead.
        result.product = product_;
    }
    // The callback is copied before the dialog is accepted, in case accepting ends the form and
    // its members.
    const auto onAdded = onAdded_;
    if (dialog_) dialog_->accept();
    if (onAdded) onAdded(result);
}

} // namespace tillora

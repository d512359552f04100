/*
 * Builds the add and edit customer forms and the helpers that open them in an OverlayDialog.
 * CustomerFormWidget holds the fields, the validation and store. Each subclass's submit validates
 * first, then passes store two steps: a write that builds the model from the fields, and a done
 * step that runs the caller's callback and closes the form. store blocks overlapping saves and
 * reports a failed write. topmostDialog finds the dialog on top of the main window, which
 * closeOwnDialog falls back to.
 */
#include "screens/customers/customer_forms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include "components/common/form_fields.h"
#include "components/common/form_item.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/popup_lists.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"
#include "controllers/async.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {

// One failure message serves both adding and editing, whether the write throws or its future
// fails.
const QString kFailed = QStringLiteral("Failed to add cusotmer");

} // namespace

CustomerFormWidget::CustomerFormWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerForm"));
    theme::setLook(this, theme::Look::form);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(0);
    QLabel *heading = title(QStringLiteral("Add Customer"), {.color = theme::brand(), .size = theme::textDisplay}, this);
    heading->setObjectName(QStringLiteral("formTitle"));
    column->addWidget(heading);
    column->addWidget(br(16, this));

    name_ = lineField(QStringLiteral("customerName"));
    address_ = lineField(QStringLiteral("customerAddress"));
    phone_ = lineField(QStringLiteral("customerPhone"));
    email_ = lineField(QStringLiteral("customerEmail"));
    taxNumber_ = lineField(QStringLiteral("customerTaxNumber"));
    type_ = new QComboBox;
    brandDropDown(type_);
    type_->setObjectName(QStringLiteral("customerType"));
    type_->setFixedHeight(40);
    QFont typeFont = type_->font();
    typeFont.setPixelSize(theme::textLabel);
    type_->setFont(typeFont);
    // A styled combo box draws its popup with the style sheet's item colours.
    type_->setView(new QListView(type_));
    // Each item carries the enum as an int, which selectedType and setSelectedType use to map
    // between the box and CustomerType.
    for (CustomerType t : kCustomerTypes) type_->addItem(typeLabel(t), int(t));
    setSelectedType(CustomerType::individual);

    // The error line starts hidden and empty; validate fills it and shows it.
    nameError_ = text(QString(), {.color = theme::failure(), .size = theme::textSmall}, this);
    nameError_->setObjectName(QStringLiteral("nameError"));
    nameError_->hide();

    column->addWidget(labelled(QStringLiteral("Customer Name"), name_, nameError_));
    column->addWidget(labelled(QStringLiteral("Address"), address_));
    column->addWidget(labelled(QStringLiteral("Phone"), phone_));
    column->addWidget(labelled(QStringLiteral("Email"), email_));
    column->addWidget(labelled(QStringLiteral("Tax Number"), taxNumber_));
    column->addWidget(labelled(QStringLiteral("Customer Type"), type_));

    submit_ = new SubmitButton([this] { submit(); }, false, QStringLiteral("Submit"), false, false, this);
    // The Enter that ends a scanned code must not submit the form.
    submit_->setAutoDefault(false);
    // setDefault(false) as well, so the button is not the default from the start either.
    submit_->setDefault(false);
    column->addWidget(submit_, 0, Qt::AlignHCenter);
}

// Capitalises only the first letter of the value's name, so "abc" becomes "Abc"; an empty name is
// returned unchanged.
QString CustomerFormWidget::typeLabel(CustomerType type) {
    const QString name = valueName(type);
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

// The item's int is used as a position in kCustomerTypes, so an enum's value must match its place
// there; a value outside the list gives individual.
CustomerType CustomerFormWidget::selectedType() const {
    const int index = type_->currentData().toInt();
    return index >= 0 && index < int(kCustomerTypes.size()) ? kCustomerTypes[index] : CustomerType::individual;
}

// findData gives -1 for a type with no item, which leaves the box with no selection.
void CustomerFormWidget::setSelectedType(CustomerType type) { type_->setCurrentIndex(type_->findData(int(type))); }

bool CustomerFormWidget::validate() {
    // Only the empty text is refused; a name of blanks is accepted as it is.
    const bool ok = !name_->text().isEmpty();
    nameError_->setText(ok ? QString() : QStringLiteral("Please enter customer name"));
    nameError_->setVisible(!ok);
    // Style sheet rules keyed on a dynamic property are re-evaluated only after unpolish and
    // polish, so both follow the property change.
    name_->setProperty("invalid", !ok);
    name_->style()->unpolish(name_);
    name_->style()->polish(name_);
    return ok;
}

// Only one save runs at a time: a second call while saving_ is set just returns. saving_ is set
// only after write returns, so a write that throws a std::exception reports the failure and leaves
// the form free; done runs only when the future ends without failure.
void CustomerFormWidget::store(const std::function<QFuture<void>()> &write, std::function<void()> done) {
    if (saving_) return;
    QFuture<void> written;
    try {
        written = write();
    } catch (const std::exception &) {
        showFailure(kFailed);
        return;
    }
    saving_ = true;
    whenDone(this, written, [this, done = std::move(done)](QFuture<void> finished) {
        saving_ = false;
        if (const std::optional<QString> error = failureOf(finished)) showFailure(kFailed, *error);
        else done();
    });
}

// Accepts the nearest OverlayDialog above this form while it is still open. When that dialog has
// already finished, or none is found, the dialog on top of the main window is accepted instead.
void CustomerFormWidget::closeOwnDialog() {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            if (!dialog->isFinished()) {
                dialog->accept();
                return;
            }
            break;
        }
    // The action closed this form already (the counter's picker does): close the dialog beneath.
    if (OverlayDialog *top = topmostDialog()) top->accept();
}

AddCustomerWidget::AddCustomerWidget(std::function<void(const CustomerModel &)> onAdded, QWidget *parent)
    : CustomerFormWidget(parent), onAdded_(std::move(onAdded)) {
    setObjectName(QStringLiteral("addCustomerForm"));
}

void AddCustomerWidget::submit() {
    if (!validate()) return;
    // The model is built inside the write, so it reads the fields at save time, and it is shared
    // with the done step, which passes the saved customer on.
    auto customer = std::make_shared<CustomerModel>();
    store(
        [this, customer] {
            *customer = CustomerModel::create(nameField()->text(), phoneField()->text(), emailField()->text(),
                                              addressField()->text(), taxNumberField()->text(), selectedType(),
                                              CustomerStatus::active);
            return CustomerDB::saveCustomer(*customer);
        },
        [this, customer] {
            if (onAdded_) onAdded_(*customer);
            closeOwnDialog();
        });
}

EditCustomerWidget::EditCustomerWidget(const CustomerModel &customer,
                                       std::function<void(const CustomerModel &)> onChanged, QWidget *parent)
    : CustomerFormWidget(parent), customer_(customer), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("editCustomerForm"));
    nameField()->setText(customer.fullName);
    addressField()->setText(customer.billingAddress);
    phoneField()->setText(customer.phone);
    emailField()->setText(customer.email);
    taxNumberField()->setText(customer.taxNumber);
    setSelectedType(customer.customerType);
}

void EditCustomerWidget::submit() {
    if (!validate()) return;
    // customer_ is replaced only after the write succeeds, so a failed update leaves the original
    // for the next attempt.
    auto changed = std::make_shared<CustomerModel>();
    store(
        [this, changed] {
            *changed = customer_.copyWith([this](CustomerModel &c) {
                c.fullName = nameField()->text();
                c.billingAddress = addressField()->text();
                c.phone = phoneField()->text();
                c.email = emailField()->text();
                c.taxNumber = taxNumberField()->text();
                c.customerType = selectedType();
            });
            return CustomerDB::updateCustomer(*changed);
        },
        [this, changed] {
            customer_ = *changed;
            if (onChanged_) onChanged_(*changed);
            closeOwnDialog();
        });
}

namespace {
// Opens the dialog and puts focus in the name field so typing starts there.
OverlayDialog *openForm(CustomerFormWidget *form) {
    auto *dialog = new OverlayDialog(form);
    dialog->open();
    form->nameField()->setFocus(Qt::PopupFocusReason);
    return dialog;
}
} // namespace

OverlayDialog *showAddCustomerDialog(std::function<void(const CustomerModel &)> onAdded) {
    return openForm(new AddCustomerWidget(std::move(onAdded)));
}

OverlayDialog *showEditCustomerDialog(const CustomerModel &customer,
                                      std::function<void(const CustomerModel &)> onChanged) {
    return openForm(new EditCustomerWidget(customer, std::move(onChanged)));
}

// Returns null when there is no main window, or when none of its direct children is an open,
// visible OverlayDialog.
OverlayDialog *topmostDialog() {
    QWidget *window = AppContext::instance().mainWindow();
    if (!window) return nullptr;
    // Opening raises a dialog, so the last child is the one on top.
    const QObjectList children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto *dialog = qobject_cast<OverlayDialog *>(*it))
            if (!dialog->isFinished() && dialog->isVisible()) return dialog;
    return nullptr;
}

} // namespace tillora

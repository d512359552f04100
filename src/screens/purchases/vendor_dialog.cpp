/*
 * Builds the add-or-edit vendor form, checks it and stores the vendor. The constructor fills seven
 * fields from the given vendor, or leaves them empty when there is none, and open() wraps the form
 * in an OverlayDialog. Submitting calls saveVendor(), which first runs validate(). validate()
 * checks the trimmed name against the database and requires a phone. Only then is the vendor built
 * and stored in the background; on success the caller's onSaved runs before the dialog closes.
 */
#include "screens/purchases/vendor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "db/vendor_db.h"
#include "screens/purchases/purchase_widgets.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Height grows 22 px per line over a fixed 16: the two-line address box is 60 px tall and the
// three-line notes box 82 px.
QPlainTextEdit *area(const QString &hint, int lines, QWidget *parent) {
    auto *edit = new QPlainTextEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(16 + lines * 22);
    theme::setLook(edit, theme::Look::field);
    theme::setPixelSize(edit, theme::textBody);
    return edit;
}

// Starts hidden, so the form takes no room for errors until setError gives it a message.
QLabel *errorLabel(QWidget *parent) {
    QLabel *label = text(QString(), {.color = theme::failure(), .size = theme::textSmall}, parent);
    label->hide();
    return label;
}

// An empty message both clears and hides the label, so one call settles either outcome.
void setError(QLabel *label, const QString &message) {
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

} // namespace

// With no vendor the form is in add mode: the heading and button read "Add", and every field
// starts from a default Vendor.
VendorDialog::VendorDialog(std::optional<Vendor> vendor, QWidget *parent) : QWidget(parent), vendor_(std::move(vendor)) {
    setObjectName(QStringLiteral("vendorDialog"));
    setFixedWidth(500);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    QLabel *heading = title(vendor_ ? QStringLiteral("Edit Vendor") : QStringLiteral("Add Vendor"),
                            {.color = theme::brand(), .size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    column->addWidget(br(4, this));

    const Vendor v = vendor_.value_or(Vendor{});
    name_ = purchase_ui::field(QStringLiteral("Vendor Name *"), this);
    name_->setText(v.name);
    nameError_ = errorLabel(this);
    contact_ = purchase_ui::field(QStringLiteral("Contact Person"), this);
    contact_->setText(v.contactPerson);
    phone_ = purchase_ui::field(QStringLiteral("Phone *"), this);
    phone_->setText(v.phone);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneError_ = errorLabel(this);
    email_ = purchase_ui::field(QStringLiteral("Email"), this);
    email_->setText(v.email);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    address_ = area(QStringLiteral("Address"), 2, this);
    address_->setPlainText(v.address);
    taxNumber_ = purchase_ui::field(QStringLiteral("Tax Number"), this);
    taxNumber_->setText(v.taxNumber);
    notes_ = area(QStringLiteral("Notes"), 3, this);
    notes_->setPlainText(v.notes);
    for (QWidget *w : std::initializer_list<QWidget *>{name_, nameError_, contact_, phone_, phoneError_, email_,
                                                       address_, taxNumber_, notes_})
        column->addWidget(w);

    column->addWidget(br(8, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = textButton(QStringLiteral("Cancel"), theme::textDark(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // dialog_ is set only by open(), so a form built directly, with no dialog, ignores Cancel
    // instead of dereferencing null.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (dialog_) dialog_->reject();
    });
    buttons->addWidget(cancel);
    submit_ = new SubmitButton([this] { saveVendor(); }, false,
                               vendor_ ? QStringLiteral("Update Vendor") : QStringLiteral("Add Vendor"), false, false,
                               this);
    submit_->setObjectName(QStringLiteral("submitButton"));
    buttons->addWidget(submit_);
    column->addLayout(buttons);
}

// The form is made without a parent and handed to the OverlayDialog. The name field takes focus
// only after open(), once the form is shown.
VendorDialog *VendorDialog::open(std::optional<Vendor> vendor, std::function<void()> onSaved) {
    auto *form = new VendorDialog(std::move(vendor));
    form->onSaved_ = std::move(onSaved);
    form->dialog_ = new OverlayDialog(form, true);
    form->dialog_->open();
    form->name_->setFocus();
    return form;
}

// Both error labels are rewritten on every run, so an error that has been fixed disappears on the
// next submit.
bool VendorDialog::validate() {
    bool ok = true;
    const QString name = name_->text().trimmed();
    QString nameMessage;
    if (name.isEmpty()) {
        nameMessage = QStringLiteral("Please enter vendor name");
    } else {
        // When editing, the vendor's own id is passed so its unchanged name does not count as a
        // duplicate of itself.
        const std::optional<QString> own = vendor_ ? std::optional<QString>(vendor_->id) : std::nullopt;
        bool exists = false;
        try {
            exists = VendorDB::vendorNameExists(name, own);
        } catch (const std::exception &e) {
            showFailure(readFailureText(QStringLiteral("vendors"), QString::fromUtf8(e.what())));
            return false;
        }
        if (exists) nameMessage = QStringLiteral("Vendor name already exists");
    }
    setError(nameError_, nameMessage);
    ok = nameMessage.isEmpty();
    // The phone is only checked for being non-blank after trimming; its format is not checked
    // here.
    const bool phoneOk = !phone_->text().trimmed().isEmpty();
    setError(phoneError_, phoneOk ? QString() : QStringLiteral("Please enter phone number"));
    return ok && phoneOk;
}

void VendorDialog::saveVendor() {
    // The loading check stops a second tap while a save is in flight from storing the vendor
    // twice.
    if (submit_->isLoading() || !validate()) return;
    // The name is kept trimmed, so the name check (which trims) cannot be passed by a trailing
    // space; the other fields are kept as typed.
    const QString name = name_->text().trimmed();
    // In edit mode copyWith starts from the existing vendor, so fields the form does not show,
    // such as its id, carry over. In add mode Vendor::create builds a new one.
    Vendor vendor = vendor_ ? vendor_->copyWith([&](Vendor &v) {
        v.name = name;
        v.contactPerson = contact_->text();
        v.phone = phone_->text();
        v.email = email_->text();
        v.address = address_->toPlainText();
        v.taxNumber = taxNumber_->text();
        v.notes = notes_->toPlainText();
    })
                            : Vendor::create(address_->toPlainText(), contact_->text(), email_->text(), name,
                                             notes_->toPlainText(), phone_->text(), taxNumber_->text());
    submit_->setLoading(true);
    whenDone(this, attempt([&] { return VendorDB::addVendor(vendor); }), [this](QFuture<void> done) {
        // Loading is cleared before the result is checked, so the button is usable again after a
        // failure.
        submit_->setLoading(false);
        if (const std::optional<QString> reason = failureOf(done)) {
            showFailure(QStringLiteral("Could not save the vendor"), *reason);
            return;
        }
        // onSaved runs before the dialog closes, so the caller can reload its list while the form
        // is still up.
        if (onSaved_) onSaved_();
        if (dialog_) dialog_->accept();
    });
}

} // namespace tillora

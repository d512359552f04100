#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "models/vendor.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tillora {

class OverlayDialog;
class SubmitButton;

// The form that adds a vendor or edits one: seven fields, the name and phone required.
class VendorDialog : public QWidget {
    Q_OBJECT
public:
    explicit VendorDialog(std::optional<Vendor> vendor, QWidget *parent = nullptr);

    // Opens the dialog; onSaved runs once the vendor has been stored.
    static VendorDialog *open(std::optional<Vendor> vendor, std::function<void()> onSaved);

    QLineEdit *nameField() const { return name_; }
    QLineEdit *contactField() const { return contact_; }
    QLineEdit *phoneField() const { return phone_; }
    QLabel *nameError() const { return nameError_; }
    QLabel *phoneError() const { return phoneError_; }
    SubmitButton *submitButton() const { return submit_; }

    // Runs the field rules; when they pass, stores the vendor and closes on success.
    void saveVendor();

private:
    bool validate();

    std::optional<Vendor> vendor_;
    std::function<void()> onSaved_;
    OverlayDialog *dialog_ = nullptr;
    QLineEdit *name_, *contact_, *phone_, *email_, *taxNumber_;
    QPlainTextEdit *address_, *notes_;
    QLabel *nameError_, *phoneError_;
    SubmitButton *submit_;
};

} // namespace tillora

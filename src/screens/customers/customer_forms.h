#pragma once

#include <functional>

#include <QFuture>
#include <QWidget>

#include "models/customer_model.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tillora {

class OverlayDialog;
class SubmitButton;

// The fields both customer dialogs share, in form order, under the heading "Add Customer", with a
// centred "Submit". Only the name is checked: it must not be empty.
class CustomerFormWidget : public QWidget {
    Q_OBJECT
public:
    QLineEdit *nameField() const { return name_; }
    QLineEdit *addressField() const { return address_; }
    QLineEdit *phoneField() const { return phone_; }
    QLineEdit *emailField() const { return email_; }
    QLineEdit *taxNumberField() const { return taxNumber_; }
    QComboBox *typeField() const { return type_; }
    // The field message under the name; hidden while there is none.
    QLabel *nameError() const { return nameError_; }
    SubmitButton *submitButton() const { return submit_; }

    CustomerType selectedType() const;
    // Shows or clears the name's message; true when the form may be stored.
    bool validate();

    // "individual" → "Individual".
    static QString typeLabel(CustomerType type);

protected:
    explicit CustomerFormWidget(QWidget *parent);
    void setSelectedType(CustomerType type);
    virtual void submit() = 0;

    // Runs the store write, then done; a failure to start or to write keeps the form open with the
    // red message. Presses during the write are ignored, so a double press stores one customer.
    void store(const std::function<QFuture<void>()> &write, std::function<void()> done);
    // Closes the dialog this form sits in; when something already closed it, the dialog on top.
    void closeOwnDialog();

private:
    QLineEdit *name_;
    QLineEdit *address_;
    QLineEdit *phone_;
    QLineEdit *email_;
    QLineEdit *taxNumber_;
    QComboBox *type_;
    QLabel *nameError_;
    SubmitButton *submit_;
    bool saving_ = false;
};

// Makes an active customer from the fields; onAdded gets it once it is stored.
class AddCustomerWidget : public CustomerFormWidget {
    Q_OBJECT
public:
    explicit AddCustomerWidget(std::function<void(const CustomerModel &)> onAdded, QWidget *parent = nullptr);

protected:
    void submit() override;

private:
    std::function<void(const CustomerModel &)> onAdded_;
};

// Changes the six form values of a customer; id, creation time, status, usage count and owed balance
// stay. onChanged gets the changed record once it is stored.
class EditCustomerWidget : public CustomerFormWidget {
    Q_OBJECT
public:
    EditCustomerWidget(const CustomerModel &customer, std::function<void(const CustomerModel &)> onChanged,
                       QWidget *parent = nullptr);
    const CustomerModel &customer() const { return customer_; }

protected:
    void submit() override;

private:
    CustomerModel customer_;
    std::function<void(const CustomerModel &)> onChanged_;
};

// Open the forms in a dialog on the main window and return at once.
OverlayDialog *showAddCustomerDialog(std::function<void(const CustomerModel &)> onAdded);
OverlayDialog *showEditCustomerDialog(const CustomerModel &customer,
                                      std::function<void(const CustomerModel &)> onChanged);

// The topmost open dialog of the main window, or null.
OverlayDialog *topmostDialog();

} // namespace tillora

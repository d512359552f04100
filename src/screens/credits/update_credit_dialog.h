#pragma once

#include <functional>

#include <QWidget>

#include "models/customer_model.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class OverlayDialog;
class SubmitButton;

// "Update Balance" for one customer: add credit (the customer owes more) or record a payment. The
// amount is read without regard to the locale, must be a finite number above 0 and is kept to the
// cent; while the write is pending "Update" is busy, so a second press adds nothing.
class UpdateCreditDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { addCredit, payment };

    UpdateCreditDialog(const CustomerModel &customer, std::function<void()> onUpdated, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    bool isBusy() const { return busy_; }
    const CustomerModel &customer() const { return customer_; }
    QLabel *balanceLabel() const { return balance_; }
    QLineEdit *amountField() const { return amount_; }
    QPushButton *addCreditButton() const { return addMode_; }
    QPushButton *paymentButton() const { return paymentMode_; }
    QPushButton *cancelButton() const { return cancel_; }
    SubmitButton *updateButton() const { return update_; }

    void setMode(Mode mode);

private:
    void submit();
    void setBusy(bool busy);
    void finish();

    CustomerModel customer_;
    std::function<void()> onUpdated_;
    Mode mode_ = Mode::addCredit;
    bool busy_ = false;
    QLabel *balance_;
    QPushButton *addMode_;
    QPushButton *paymentMode_;
    QLineEdit *amount_;
    QPushButton *cancel_;
    SubmitButton *update_;
};

// Opens the dialog on the main window and returns at once.
OverlayDialog *showUpdateCreditDialog(const CustomerModel &customer, std::function<void()> onUpdated);

} // namespace tillora

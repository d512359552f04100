#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "models/bill_enums.h"
#include "controllers/counter_sale.h"
#include "models/bill_model.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class NumericKeypad;

// The received-amount prefill: a whole total without decimals (25), any other with two (25.50).
QString formatAmount(double amount);

// The "Checkout" dialog's content. Its figures are fixed when it opens. "Pay" and "Print" store a
// numbered bill, "Hold" an active order; each waits for its write and only then clears the cart,
// closes the dialog and confirms. A failed write leaves the dialog and the cart as they were and
// says why in red.
class CheckoutWidget : public QWidget {
    Q_OBJECT
public:
    using Status = PaymentStatus;

    CheckoutWidget(std::function<void()> onClear, CounterSale sale, QWidget *parent = nullptr);

    const SaleFigures &figures() const { return figures_; }
    double change() const { return change_; }
    PaymentMethod paymentMethod() const { return method_; }
    Status status() const { return status_; }
    bool isBusy() const { return busy_; }

    QLineEdit *receivedField() const { return received_; }
    QLineEdit *paidAmountField() const { return paidAmount_; }
    NumericKeypad *keypad() const { return keypad_; }
    QPushButton *button(const QString &label) const; // "Cancel", "Pay", "Hold", "Print", chips by label
    QLabel *errorLabel() const { return error_; }

    // Builds and stores the bill (drawing its number at once), then closes the loaded order or
    // records the table's history. Fails only when the bill itself was not stored.
    QFuture<BillModel> saveBill();
    // Stores the cart as an active order.
    QFuture<void> holdOrder();

    // The buttons' actions.
    void pay();
    void print();
    void hold();
    void cancel();
    // The loaded order was completed elsewhere: the cart is emptied and the cashier told.
    void abandonCompletedOrder();

    void setPaymentMethod(PaymentMethod method);
    void setStatus(Status status);
    void setKeypadShown(bool shown);
    // A key of the keypad (NumericKeypad numbering).
    void pressKey(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The sale is stored and paid; change is what to hand back (0 for none). The counter shows it
    // until the next sale starts.
    void salePaid(double change);

private:
    QWidget *buildTotals();
    QWidget *buildReceived();
    void onReceivedChanged();
    // What the cashier entered, as typed.
    Payment payment() const;
    // Stores the bill, then ends the sale (and prints its receipt when asked).
    void completeSale(bool print);
    void finishSale(bool print, const BillModel &bill);
    void printReceipt(const BillModel &bill) const;
    void setBusy(bool busy);
    static void showFieldFocus(QFrame *frame, bool focused);
    void showError(const QString &message);
    void closeDialog();

    std::function<void()> onClear_;
    CounterSale sale_;
    SaleFigures figures_;
    QString prefill_;
    PaymentMethod method_ = PaymentMethod::cash;
    Status status_ = Status::paid;
    bool keypadShown_ = false;
    double change_ = 0.0;
    bool busy_ = false;

    QLineEdit *received_ = nullptr;
    QFrame *receivedFrame_ = nullptr;
    QFrame *paidFrame_ = nullptr;
    QLineEdit *paidAmount_ = nullptr;
    QWidget *paidAmountRow_ = nullptr;
    NumericKeypad *keypad_ = nullptr;
    QWidget *keypadPanel_ = nullptr;
    QWidget *changeRow_ = nullptr;
    QLabel *changeAmount_ = nullptr;
    QLabel *error_ = nullptr;
    std::vector<std::pair<PaymentMethod, QPushButton *>> methodChips_;
    std::vector<std::pair<Status, QPushButton *>> statusChips_;
    std::vector<QPushButton *> actions_;
    QPointer<OverlayDialog> watchedDialog_;
};

} // namespace tillora

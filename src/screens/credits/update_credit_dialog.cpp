/*
 * Lets the user raise or lower one customer's credit balance and writes the change. Two mode
 * buttons choose the sign, and both the amount field and Update lead to submit. submit checks the
 * amount, the customer's presence and the store's refusal, in that order, before writing without
 * waiting. When the write ends, the callback runs, the enclosing OverlayDialog is accepted and a
 * success message is shown. Meanwhile busy_ stops further submits, Cancel and dismissal.
 */
#include "screens/credits/update_credit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "screens/credits/credit_icons.h"
#include "utils/future_failure.h"
#include "utils/money_amount.h"
#include "utils/number_field.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Selected: the colour at alpha 30 as background, with a 2px border and text in that colour.
// Unselected: a transparent background, grey text and a 1px border in the theme's border colour.
QString modeStyle(const QColor &color, bool selected) {
    QColor tint = color;
    tint.setAlpha(selected ? 30 : 0);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
                          " padding: 0 12px; }")
        .arg(theme::css(tint), theme::css(selected ? color : theme::textGrey()), selected ? QStringLiteral("2")
                                                                                          : QStringLiteral("1"),
             theme::css(selected ? color : theme::border()))
        .arg(theme::radiusControl);
}

} // namespace

UpdateCreditDialog::UpdateCreditDialog(const CustomerModel &customer, std::function<void()> onUpdated, QWidget *parent)
    : QWidget(parent), customer_(customer), onUpdated_(std::move(onUpdated)) {
    setObjectName(QStringLiteral("updateCreditDialog"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    QLabel *heading = text(QStringLiteral("Update Balance"), {.color = theme::textDark(), .fontFamily = theme::displayFamily(),
                                                              .fontWeight = 700, .size = theme::textHeading},
                           this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    column->addWidget(br(8, this));
    QLabel *name = text(QStringLiteral("Customer: ") + customer.fullName,
                        {.color = theme::textGrey(), .overflow = TextOverflow::ellipsis, .size = theme::textBody}, this);
    name->setObjectName(QStringLiteral("customerLine"));
    column->addWidget(name);
    column->addWidget(br(4, this));
    // A positive balance shows in the danger colour; a zero or negative one shows in the success
    // colour.
    const bool owes = customer.creditBalance > 0;
    balance_ = text(QStringLiteral("Current Balance: ") + toFixed(customer.creditBalance, 2),
                    {.color = owes ? theme::danger() : theme::success(), .fontWeight = 700, .size = theme::textLabel}, this);
    balance_->setObjectName(QStringLiteral("currentBalance"));
    column->addWidget(balance_);
    column->addWidget(br(18, this));

    auto *modes = new QHBoxLayout;
    modes->setSpacing(10);
    addMode_ = new QPushButton(QStringLiteral("Add Credit"), this);
    addMode_->setObjectName(QStringLiteral("addCreditMode"));
    paymentMode_ = new QPushButton(QStringLiteral("Payment"), this);
    paymentMode_->setObjectName(QStringLiteral("paymentMode"));
    for (QPushButton *b : {addMode_, paymentMode_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(44);
        b->setFont(theme::displayFont(theme::textLabel, 600));
        // Neither mode button acts as the default on Enter; Enter in the amount field is wired to
        // submit instead.
        b->setAutoDefault(false);
        modes->addWidget(b, 1);
    }
    connect(addMode_, &QPushButton::clicked, this, [this] { setMode(Mode::addCredit); });
    connect(paymentMode_, &QPushButton::clicked, this, [this] { setMode(Mode::payment); });
    column->addLayout(modes);
    column->addWidget(br(16, this));

    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("amountField"));
    amount_->setPlaceholderText(QStringLiteral("Amount"));
    amount_->setAccessibleName(QStringLiteral("Amount"));
    amount_->addAction(credit_icons::card(theme::textGrey()), QLineEdit::LeadingPosition);
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount_->setFixedHeight(48);
    amount_->setFont(theme::displayFont(theme::textLead, 500));
    theme::setLook(amount_, theme::Look::field);
    connect(amount_, &QLineEdit::returnPressed, this, &UpdateCreditDialog::submit);
    column->addWidget(amount_);
    column->addWidget(br(20, this));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textGrey(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &UpdateCreditDialog::finish);
    actions->addWidget(cancel_);
    update_ = new SubmitButton([this] { submit(); }, false, QStringLiteral("Update"), false, false, this);
    update_->setObjectName(QStringLiteral("updateButton"));
    actions->addWidget(update_);
    column->addLayout(actions);

    // Called after both buttons exist because it restyles them; every dialog therefore starts in
    // add-credit mode.
    setMode(Mode::addCredit);
}

// Both buttons are restyled on each change, so only the chosen one ever looks selected.
void UpdateCreditDialog::setMode(Mode mode) {
    mode_ = mode;
    addMode_->setStyleSheet(modeStyle(theme::danger(), mode == Mode::addCredit));
    paymentMode_->setStyleSheet(modeStyle(theme::success(), mode == Mode::payment));
}

// Every check that fails shows a message and leaves the dialog open and not busy, so the user can
// correct the input and press again.
void UpdateCreditDialog::submit() {
    if (busy_) return;
    const NumberReading typed = readNumber(amount_->text(), typedMoneyField(QStringLiteral("Amount")));
    if (typed.isRefused()) {
        showFailure(typed.message);
        return;
    }
    // Kept to the cent: more decimals were refused above, so rounding only settles the double.
    const double amount = typed.isNumber() ? roundToCents(typed.value) : 0.0;
    if (amount <= 0) {
        showFailure(QStringLiteral("Invalid Amount"));
        return;
    }
    const ReadResult<bool> stored =
        readOrError([&] { return CustomerDB::getCustomer(customer_.id).has_value(); });
    // A failed read is shown with its error text and stops here, before any write.
    if (!stored.ok()) {
        showFailure(QStringLiteral("Error"), stored.error);
        return;
    }
    // Removed meanwhile (a factory reset, another screen): nothing to update, and no false success.
    if (!*stored.value) {
        showFailure(QStringLiteral("Customer not found"));
        return;
    }
    // Payments are stored as negative changes: 40 in Payment mode becomes -40, and in Add Credit
    // mode +40.
    const double signedAmount = mode_ == Mode::addCredit ? amount : -amount;
    // creditUpdateRefusal yields a message when the store will not take this change; the message
    // is shown as it is and nothing is written.
    const ReadResult<std::optional<QString>> refusal =
        readOrError([&] { return CustomerDB::creditUpdateRefusal(customer_.id, signedAmount); });
    if (!refusal.ok()) {
        showFailure(QStringLiteral("Error"), refusal.error);
        return;
    }
    if (*refusal.value) {
        showFailure(**refusal.value);
        return;
    }
    // Busy is set before the write starts, so a second press or Enter returns at the first line of
    // submit.
    setBusy(true);
    const QString id = customer_.id;
    QFuture<void> written = attempt([&] { return CustomerDB::updateCreditBalance(id, signedAmount); });
    // Busy is cleared first, so after a failure Update and Cancel work again for a retry.
    whenDone(this, written, [this](QFuture<void> done) {
        setBusy(false);
        if (const std::optional<QString> error =
                notStoredFailure(done, QStringLiteral("the credit was not stored"), QStringLiteral("press Update again"))) {
            showFailure(*error);
            return;
        }
        // A throwing callback is reported and the dialog stays open, although the balance has
        // already been stored.
        try {
            if (onUpdated_) onUpdated_();
        } catch (...) {
            showFailure(QStringLiteral("Error"), errorText(std::current_exception()));
            return;
        }
        finish();
        showSuccess(QStringLiteral("Balance Updated"));
    });
}

// Sets Update's loading state, Cancel and the nearest OverlayDialog's dismissability together;
// only the first OverlayDialog found above is changed.
void UpdateCreditDialog::setBusy(bool busy) {
    busy_ = busy;
    update_->setLoading(busy);
    cancel_->setEnabled(!busy);
    // Closed while the write is pending, the page would keep the old balance and never say
    // "Balance Updated": an invitation to enter the same payment twice.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->setDismissable(!busy);
            return;
        }
}

// Accepts the nearest OverlayDialog above this widget; with none, nothing happens.
void UpdateCreditDialog::finish() {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->accept();
            return;
        }
}

// The content is made without a parent and handed to the OverlayDialog; focus goes to the amount
// field only after open, so typing lands there at once.
OverlayDialog *showUpdateCreditDialog(const CustomerModel &customer, std::function<void()> onUpdated) {
    auto *content = new UpdateCreditDialog(customer, std::move(onUpdated));
    auto *dialog = new OverlayDialog(content);
    dialog->open();
    content->amountField()->setFocus(Qt::PopupFocusReason);
    return dialog;
}

} // namespace tillora

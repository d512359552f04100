/*
 * Shows the checkout panel for a copy of the counter's sale and turns the cashier's choices into a
 * stored bill or a held order. The constructor lays out the totals, the received field with quick
 * amounts and an optional keypad, the method and status chips, an error line and the action
 * buttons; the figures are computed once from the sale. Pay and Print both run completeSale, which
 * checks the payment, stores the bill asynchronously and, on success, closes the dialog, clears
 * the cart and reports the change. Hold stores the order instead. While a write is pending, the
 * action buttons are disabled and the dialog refuses clicks and Escape.
 */
#include "components/billing_layouts/common/checkout_widget.h"

#include "components/billing_layouts/common/last_change.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "app/currency_glyphs.h"
#include "components/common/addon_switch.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/printing.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "controllers/async.h"
#include "controllers/counter_sale.h"
#include "controllers/sale_operations.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "kevra/future.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

constexpr int kWidth = 700;

QString statusLabel(CheckoutWidget::Status s) {
    switch (s) {
    case CheckoutWidget::Status::paid: return QStringLiteral("Paid");
    case CheckoutWidget::Status::unpaid: return QStringLiteral("Unpaid");
    case CheckoutWidget::Status::partial: return QStringLiteral("Partial");
    }
    return {};
}

QString methodLabel(PaymentMethod m) {
    switch (m) {
    case PaymentMethod::cash: return QStringLiteral("Cash");
    case PaymentMethod::card: return QStringLiteral("Card");
    case PaymentMethod::online: return QStringLiteral("Online");
    case PaymentMethod::other: return QStringLiteral("Unknown");
    }
    return {};
}

QLabel *currencySign(const QColor &color, double size, QWidget *parent) {
    return getAptCurrency(MainDB::currency(), color, size, parent);
}

} // namespace

QString formatAmount(double amount) {
    // Whole finite amounts drop the decimals and all others keep two: 25 gives "25" and 25.5 gives
    // "25.50". A zero, negative zero included, is passed as a plain 0.0.
    if (std::isfinite(amount) && amount == std::floor(amount)) return toFixed(amount == 0 ? 0.0 : amount, 0);
    return toFixed(amount, 2);
}

// Builds the panel from top to bottom. received_ is created inside buildReceived, which must run
// before the keypad is built on it and before the final setText. The method and status defaults
// are applied only after their chips exist.
CheckoutWidget::CheckoutWidget(std::function<void()> onClear, CounterSale sale, QWidget *parent)
    : QWidget(parent), onClear_(std::move(onClear)), sale_(std::move(sale)), figures_(sale_.checkoutFigures()),
      prefill_(formatAmount(figures_.total)) {
    setObjectName(QStringLiteral("checkoutWidget"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    theme::setLook(this, theme::Look::panel);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->addWidget(iconLabel(counter_icons::cash(theme::brand()), 28, this));
    head->addWidget(brw(10, this));
    head->addWidget(title(QStringLiteral("Checkout"), {.color = theme::brand(), .size = theme::textFigure}, this));
    head->addStretch();
    // This counts cart lines, not units, whatever each line's quantity.
    auto *count = text(QStringLiteral("%1 line(s)").arg(sale_.items.size()), {.color = theme::textGrey(), .size = theme::textBody}, this);
    head->addWidget(count);
    root->addLayout(head);
    root->addWidget(br(14, this));
    root->addWidget(buildTotals());
    root->addWidget(br(16, this));
    root->addWidget(buildReceived());
    root->addWidget(br(14, this));

    auto *lower = new QHBoxLayout;
    lower->setSpacing(20);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);

    changeRow_ = new QWidget(this);
    auto *changeLayout = new QHBoxLayout(changeRow_);
    changeLayout->setContentsMargins(14, 8, 14, 8);
    changeRow_->setObjectName(QStringLiteral("changeRow"));
    changeRow_->setAttribute(Qt::WA_StyledBackground);
    changeRow_->setStyleSheet(theme::groundSheet(QStringLiteral("changeRow"), theme::successWash(), theme::radiusControl));
    changeLayout->addWidget(text(QStringLiteral("Change: "), {.color = theme::successDark(), .fontWeight = 700, .size = theme::textDisplay}, changeRow_));
    changeLayout->addStretch();
    changeLayout->addWidget(currencySign(theme::successDark(), theme::textFigure, changeRow_));
    // Measured with a figure in it, so the room kept while hidden is the room it takes when shown.
    changeAmount_ = text(QStringLiteral("0.00"), {.color = theme::successDark(), .fontWeight = 800, .size = theme::textHero}, changeRow_);
    changeAmount_->setObjectName(QStringLiteral("changeAmount"));
    changeLayout->addWidget(changeAmount_);
    // The row keeps its room while there is no change, so the buttons stay where the cashier aims.
    QSizePolicy keepRoom = changeRow_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    changeRow_->setSizePolicy(keepRoom);
    // The row stays hidden until onReceivedChanged finds a positive change.
    changeRow_->hide();
    left->addWidget(changeRow_);
    left->addWidget(br(10, this));

    left->addWidget(text(QStringLiteral("Payment Method"), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, this));
    left->addWidget(br(8, this));
    auto *methods = new QHBoxLayout;
    methods->setSpacing(8);
    // One chip is made per entry of kPaymentMethods; a click selects that method and restyles
    // every method chip.
    for (PaymentMethod m : kPaymentMethods) {
        QPushButton *chip = chipButton(methodLabel(m), this);
        connect(chip, &QPushButton::clicked, this, [this, m] { setPaymentMethod(m); });
        methods->addWidget(chip);
        methodChips_.emplace_back(m, chip);
    }
    methods->addStretch();
    left->addLayout(methods);
    left->addWidget(br(14, this));

    left->addWidget(text(QStringLiteral("Payment Status"), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, this));
    left->addWidget(br(8, this));
    auto *statuses = new QHBoxLayout;
    statuses->setSpacing(8);
    // Choosing Partial reveals the paid amount field, through setStatus.
    for (Status s : {Status::paid, Status::unpaid, Status::partial}) {
        QPushButton *chip = chipButton(statusLabel(s), this);
        connect(chip, &QPushButton::clicked, this, [this, s] { setStatus(s); });
        statuses->addWidget(chip);
        statusChips_.emplace_back(s, chip);
    }
    statuses->addStretch();
    left->addLayout(statuses);

    paidAmountRow_ = new QWidget(this);
    auto *paidColumn = new QVBoxLayout(paidAmountRow_);
    paidColumn->setContentsMargins(0, 12, 0, 0);
    paidColumn->setSpacing(6);
    paidColumn->addWidget(text(QStringLiteral("Paid Amount"), {.color = theme::textGrey(), .size = theme::textCaption}, paidAmountRow_));
    auto *paidFrame = new QFrame(paidAmountRow_);
    paidFrame->setObjectName(QStringLiteral("paidFrame"));
    paidFrame->setFixedWidth(240);
    auto *paidLayout = new QHBoxLayout(paidFrame);
    paidLayout->setContentsMargins(12, 4, 8, 4);
    paidLayout->addWidget(text(QStringLiteral("AED "), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textLead}, paidFrame));
    paidAmount_ = new QLineEdit(paidFrame);
    paidAmount_->setObjectName(QStringLiteral("paidAmountField"));
    paidAmount_->setFrame(false);
    paidAmount_->setFont(theme::displayFont(theme::textTitle, 600));
    paidAmount_->setMinimumHeight(36);
    theme::setLook(paidAmount_, theme::Look::bareField);
    paidAmount_->setProperty("ownFocusMark", true);
    // The filter lets the frame around this field mark focus, the same way as for the received
    // field.
    paidAmount_->installEventFilter(this);
    paidFrame_ = paidFrame;
    showFieldFocus(paidFrame_, false);
    paidLayout->addWidget(paidAmount_, 1);
    paidColumn->addWidget(paidFrame);
    paidAmountRow_->hide();
    left->addWidget(paidAmountRow_);
    left->addStretch();
    lower->addLayout(left, 1);

    keypadPanel_ = new QWidget(this);
    auto *keypadColumn = new QVBoxLayout(keypadPanel_);
    keypadColumn->setContentsMargins(0, 0, 0, 0);
    // The keypad needs received_ to be built already, because it is tied to that field.
    keypad_ = new NumericKeypad(received_, keypadPanel_);
    keypad_->setFixedWidth(270);
    for (int k = 0; k < 12; ++k) {
        // The checkout's own rules: a digit replaces the untouched prefill.
        keypad_->key(k)->disconnect(keypad_);
        scannerSafe(keypad_->key(k));
        // Each key is rerouted to pressKey, which alone decides whether to replace the prefill or
        // hand the key back to keypad_->press.
        connect(keypad_->key(k), &QPushButton::clicked, this, [this, k] { pressKey(k); });
    }
    keypadColumn->addWidget(keypad_);
    keypadColumn->addStretch();
    // The keypad starts hidden; the toggle in the received field shows and hides it through
    // setKeypadShown.
    keypadPanel_->hide();
    lower->addWidget(keypadPanel_, 0, Qt::AlignTop);
    root->addLayout(lower);

    root->addWidget(br(14, this));
    error_ = text(QString(), {.color = theme::danger(), .fontWeight = 600, .size = theme::textBody}, this);
    error_->setObjectName(QStringLiteral("checkoutError"));
    error_->setWordWrap(true);
    error_->setAttribute(Qt::WA_StyledBackground);
    error_->setStyleSheet(theme::sheet(QStringLiteral("QLabel { color: %1; background: @failureWash; border-radius: @radiusControl; padding: 8px 12px; }"))
                              .arg(theme::css(theme::danger())));
    error_->hide();
    root->addWidget(error_);
    root->addWidget(br(10, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Each action button runs its member function on click and is recorded in actions_. setBusy
    // toggles that list, and the range refusal filters it by label.
    auto addAction = [&](const QString &label, const QColor &color, const QIcon &icon, void (CheckoutWidget::*act)()) {
        QPushButton *b = fillButton(label, color, icon, this);
        b->setMinimumHeight(52);
        connect(b, &QPushButton::clicked, this, [this, act] { (this->*act)(); });
        buttons->addWidget(b, 1);
        actions_.push_back(b);
    };
    addAction(QStringLiteral("Cancel"), theme::danger(), icons::close(theme::onFill()), &CheckoutWidget::cancel);
    addAction(QStringLiteral("Pay"), theme::brand(), icons::check(), &CheckoutWidget::pay);
    // Hold is added only when addonShownOrTold returns false for the tables add-on, so the row has
    // three or four buttons.
    if (!addonShownOrTold(QString::fromLatin1(addon_ids::tables)))
        addAction(QStringLiteral("Hold"), theme::pending(), counter_icons::pause(theme::onFill()), &CheckoutWidget::hold);
    addAction(QStringLiteral("Print"), theme::brand(), counter_icons::print(theme::onFill()), &CheckoutWidget::print);
    root->addLayout(buttons);
    // A sale whose figures leave the range is never offered: the reason shows and only Cancel stays.
    if (const std::optional<QString> refusal = saleRangeRefusal(sale_)) {
        showError(*refusal);
        for (QPushButton *b : actions_) b->setVisible(b->text() == QStringLiteral("Cancel"));
    }

    // Setting the defaults through the setters also styles the chips and hides the paid amount
    // row.
    setPaymentMethod(PaymentMethod::cash);
    setStatus(Status::paid);
    // The prefill is set before the field is followed, so it shows no change.
    received_->setText(prefill_);
    connect(received_, &QLineEdit::textChanged, this, &CheckoutWidget::onReceivedChanged);
}

// Builds the summary card from the figures_ taken at construction. The discount row appears only
// for a positive discount, and each amount label gets its own object name.
QWidget *CheckoutWidget::buildTotals() {
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("totalsBox"));
    theme::setLook(box, theme::Look::washCard);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(6);
    auto addRow = [&](const QString &label, const QString &amount, const QColor &color, double size, int weight,
                      const char *name) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(label + QStringLiteral(": "), {.color = color, .fontWeight = weight, .size = size}, box));
        row->addStretch();
        row->addWidget(currencySign(color, size, box), 0, Qt::AlignVCenter);
        QLabel *value = text(amount, {.color = color, .fontWeight = weight, .size = size}, box);
        value->setObjectName(QString::fromLatin1(name));
        row->addWidget(value);
        column->addLayout(row);
    };
    addRow(QStringLiteral("Subtotal"), toFixed(figures_.subtotal, 2), theme::textDark(), theme::textLead, 500, "subtotalAmount");
    addRow(QStringLiteral("VAT"), toFixed(figures_.tax, 2), theme::textDark(), theme::textLead, 500, "vatAmount");
    if (figures_.discount > 0)
        addRow(QStringLiteral("Discount"), QStringLiteral("-") + toFixed(figures_.discount, 2), theme::danger(), theme::textLead, 500,
               "discountAmount");
    auto *rule = new QFrame(box);
    rule->setFixedHeight(1);
    rule->setStyleSheet(theme::fillSheet(theme::brandWashBorder()));
    column->addWidget(rule);
    addRow(QStringLiteral("Total"), toFixed(figures_.total, 2), theme::brand(), theme::textFigure, 700, "totalAmount");
    return box;
}

QWidget *CheckoutWidget::buildReceived() {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(text(QStringLiteral("Received: "), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLead}, row));

    auto *field = new QFrame(row);
    field->setObjectName(QStringLiteral("receivedFrame"));
    field->setFixedWidth(150);
    receivedFrame_ = field;
    auto *fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(10, 2, 4, 2);
    fieldLayout->setSpacing(4);
    fieldLayout->addWidget(currencySign(theme::textDark(), theme::textLead, field));
    received_ = new QLineEdit(field);
    received_->setObjectName(QStringLiteral("receivedField"));
    received_->setFrame(false);
    received_->setFont(theme::displayFont(theme::textTitle, 700));
    received_->setMinimumHeight(38);
    theme::setLook(received_, theme::Look::bareField);
    // The frame around the field shows its focus, only while it has it.
    received_->setProperty("ownFocusMark", true);
    received_->installEventFilter(this);
    showFieldFocus(receivedFrame_, false);
    fieldLayout->addWidget(received_, 1);
    auto *toggle = new QPushButton(field);
    toggle->setObjectName(QStringLiteral("keypadToggle"));
    toggle->setAccessibleName(QStringLiteral("Keypad"));
    toggle->setIcon(counter_icons::keyboard(theme::brand()));
    toggle->setIconSize(QSize(22, 22));
    toggle->setFixedSize(32, 32);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(theme::bareButtonSheet(theme::radiusTag, theme::brandWashHover()));
    scannerSafe(toggle);
    // keypadShown_ tracks what setKeypadShown last applied, so each click flips it.
    connect(toggle, &QPushButton::clicked, this, [this] { setKeypadShown(!keypadShown_); });
    fieldLayout->addWidget(toggle);
    layout->addWidget(field);
    layout->addWidget(brw(6, row));

    const QString code = MainDB::currency();
    const std::optional<CurrencyGlyphs::Sign> sign = CurrencyGlyphs::forCurrencyCode(code);
    // A quick amount uses the currency's glyph icon when one is known; otherwise its label is the
    // currency code, a space and the number.
    for (int amount : {5, 10, 20, 50, 100}) {
        const QString number = QString::number(amount);
        QPushButton *chip = chipButton(sign ? number : code + QLatin1Char(' ') + number, row);
        chip->setObjectName(QStringLiteral("quick") + number);
        if (sign) {
            chip->setIcon(CurrencyGlyphs::icon(*sign, theme::textDark()));
            chip->setIconSize(QSize(14, 14));
        }
        // A quick amount replaces the field's whole text, which fires onReceivedChanged and so
        // updates the change.
        connect(chip, &QPushButton::clicked, this, [this, number] { received_->setText(number); });
        layout->addWidget(chip);
    }
    layout->addStretch();
    return row;
}

// Searches every descendant push button, chips included, and returns the first whose text matches
// exactly, or null.
QPushButton *CheckoutWidget::button(const QString &label) const {
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == label) return b;
    return nullptr;
}

void CheckoutWidget::onReceivedChanged() {
    // changeDue works from the sale and the raw text. The row shows only for a positive change,
    // and change_ is the amount finishSale later reports.
    change_ = changeDue(sale_, received_->text());
    changeAmount_->setText(toFixed(change_, 2));
    changeRow_->setVisible(change_ > 0);
}

void CheckoutWidget::pressKey(int key) {
    // Keys outside 0 to kBackspace are ignored.
    if (key < 0 || key > NumericKeypad::kBackspace) return;
    // Key 9 and the backspace key do not count as digits here. A digit pressed while the text
    // still equals the prefill replaces it: key 10 writes 0 and a key k below 9 writes k + 1, so
    // key 4 turns a prefill of "25" into "5".
    const bool digit = key != 9 && key != NumericKeypad::kBackspace;
    if (digit && received_->text() == prefill_) {
        received_->setText(key == 10 ? QStringLiteral("0") : QString(QChar(u'1' + key)));
        return;
    }
    // Every other case, including digits once the text has been edited, goes to the keypad's own
    // handling.
    keypad_->press(key);
}

void CheckoutWidget::setPaymentMethod(PaymentMethod method) {
    method_ = method;
    for (auto &[m, chip] : methodChips_) setChipSelected(chip, m == method, theme::brand());
}

void CheckoutWidget::setStatus(Status status) {
    // payment() reads the chosen status. The chips are restyled so that only the chip for this
    // status is selected.
    status_ = status;
    for (auto &[s, chip] : statusChips_) setChipSelected(chip, s == status, theme::brand());
    paidAmountRow_->setVisible(status == Status::partial);
}

void CheckoutWidget::setKeypadShown(bool shown) {
    keypadShown_ = shown;
    keypadPanel_->setVisible(shown);
}

Payment CheckoutWidget::payment() const {
    // Both amounts are passed as the fields' raw text.
    return {.method = method_, .status = status_, .received = received_->text(), .paidAmount = paidAmount_->text()};
}

QFuture<BillModel> CheckoutWidget::saveBill() {
    // The continuation runs with the application object as its context rather than this widget,
    // and keeps only the stored bill.
    QFuture<StoredSale> stored = attempt([&] { return storeSale(saleRequest(sale_, payment())); });
    return stored.then(QCoreApplication::instance(), [](QFuture<StoredSale> done) {
        return done.result().bill; // rethrows when the bill was not stored
    });
}

QFuture<void> CheckoutWidget::holdOrder() {
    // A held order is tied to a table only when the sale has one selected.
    const std::optional<QString> tableId =
        sale_.selectedTable ? std::optional<QString>(sale_.selectedTable->id) : std::nullopt;
    return attempt([&] { return storeOrder(orderRecord(heldOrder(sale_)), tableId); });
}

void CheckoutWidget::pay() { completeSale(false); }

void CheckoutWidget::print() { completeSale(true); }

void CheckoutWidget::completeSale(bool print) {
    // busy_ blocks a second Pay or Print while the first write is still pending.
    if (busy_) return;
    // The payment is checked before anything is written; a refusal only shows its message and
    // leaves the buttons enabled.
    if (const std::optional<QString> problem = paymentRefusal(sale_, payment())) {
        showError(*problem);
        return;
    }
    setBusy(true);
    whenDone(this, saveBill(), [this, print](QFuture<BillModel> done) {
        // An order that is no longer active is handled apart from other failures: the cart is
        // cleared instead of being offered for another try.
        if (failedAsNoLongerActive(QFuture<void>(done))) {
            abandonCompletedOrder();
            return;
        }
        // Any other failure re-enables the buttons and shows a message whose retry hint names the
        // button that was pressed.
        if (const std::optional<QString> error = notStoredFailure(
                done, QStringLiteral("the sale was not stored"), print ? QStringLiteral("press Print again") : QStringLiteral("press Pay again"))) {
            setBusy(false);
            showError(*error);
            return;
        }
        finishSale(print, done.result());
    });
}

void CheckoutWidget::finishSale(bool print, const BillModel &bill) {
    // onClear_ is copied before closing, so the call runs from a local rather than from a member
    // of the closing dialog's content. salePaid is emitted first, while the dialog is still open.
    const auto onClear = onClear_;
    emit salePaid(change_);
    closeDialog();
    if (onClear) onClear();
    showSuccess(change_ > 0 ? QStringLiteral("Checkout completed successfully. ") + changeText(change_)
                            : QStringLiteral("Checkout completed successfully"));
    // The dialog is deleted later, so its lines and figures are still here; printer messages follow
    // the confirmation.
    if (print) printReceipt(bill);
}

void CheckoutWidget::printReceipt(const BillModel &bill) const {
    // The receipt bytes are built from this sale together with the bill that was stored.
    QFuture<Bytes> bytes = attempt([&] { return receiptBytes(saleReceipt(sale_, bill)); });
    // Reports its own failures; the sale is complete either way.
    printOnDefaultPrinter(bytes, MissingPrinterNotice::notFound);
}

void CheckoutWidget::hold() {
    if (busy_) return;
    // Hold checks only the range refusal; the payment fields are not consulted.
    if (const std::optional<QString> refusal = saleRangeRefusal(sale_)) {
        showError(*refusal);
        return;
    }
    setBusy(true);
    whenDone(this, holdOrder(), [this](QFuture<void> done) {
        if (failedAsNoLongerActive(done)) {
            abandonCompletedOrder();
            return;
        }
        if (const std::optional<QString> error = notStoredFailure(done, QStringLiteral("the order was not stored"), QStringLiteral("press Hold again"))) {
            setBusy(false);
            showError(*error);
            return;
        }
        // Same order as finishSale: copy the callback, close the dialog, clear the cart, then
        // confirm.
        const auto onClear = onClear_;
        closeDialog();
        if (onClear) onClear();
        showSuccess(QStringLiteral("Order saved as Active"));
    });
}

void CheckoutWidget::abandonCompletedOrder() {
    // Its lines were billed with the order already: left in the cart they would be sold again.
    const auto onClear = onClear_;
    closeDialog();
    if (onClear) onClear();
    showNotice(OrderNoLongerActive().what());
}

void CheckoutWidget::cancel() {
    // Ignored while busy, like the other actions.
    if (busy_) return;
    closeDialog();
}

void CheckoutWidget::setBusy(bool busy) {
    busy_ = busy;
    // Every action button, Cancel included, is disabled while busy, and the error line is cleared
    // at the start of each attempt.
    for (QPushButton *b : actions_) b->setEnabled(!busy);
    if (busy) error_->hide();
    // While a write is pending the dialog cannot be dismissed: its outcome must reach the cashier.
    if (OverlayDialog *dialog = enclosingDialog(this); dialog && dialog != watchedDialog_) {
        // The filter is installed only once per dialog; watchedDialog_ remembers which dialog has
        // it.
        watchedDialog_ = dialog;
        dialog->installEventFilter(this);
    }
}

void CheckoutWidget::showFieldFocus(QFrame *frame, bool focused) {
    // The same width either way, so the field does not shift when it gains the focus.
    frame->setStyleSheet(theme::cardSheet(frame->objectName(), theme::radiusControl, focused ? theme::brand() : theme::border(), 2));
}

bool CheckoutWidget::eventFilter(QObject *watched, QEvent *event) {
    // A focus change on either amount field repaints that field's frame border.
    if ((watched == received_ || watched == paidAmount_) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showFieldFocus(watched == received_ ? receivedFrame_ : paidFrame_, event->type() == QEvent::FocusIn);
    // On the watched dialog, mouse presses and Escape are swallowed only while busy_; every other
    // event passes on.
    if (busy_ && watched == watchedDialog_) {
        if (event->type() == QEvent::MouseButtonPress) return true;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CheckoutWidget::showError(const QString &message) {
    error_->setText(message);
    error_->show();
}

void CheckoutWidget::closeDialog() {
    // Accepting closes the overlay when there is one; a widget with no overlay around it simply
    // hides.
    if (OverlayDialog *dialog = enclosingDialog(this)) dialog->accept();
    else hide();
}

namespace {
// The checkout dialog on screen, if any: the counter refuses scans while it is open.
QPointer<OverlayDialog> &openCheckoutDialog() {
    // Held in a QPointer, so it becomes null once the dialog is destroyed.
    static QPointer<OverlayDialog> dialog;
    return dialog;
}
} // namespace

CheckoutWidget *checkout(std::function<void()> onClear, const CounterSale &sale) {
    // The constructor takes the sale by value, so later cart changes do not reach this checkout.
    auto *content = new CheckoutWidget(std::move(onClear), sale);
    auto *dialog = new OverlayDialog(content, true);
    // Recorded before opening, so isCheckoutOpen reports it as soon as it shows; a newer checkout
    // replaces the record.
    openCheckoutDialog() = dialog;
    dialog->open();
    // Typing goes to "Received" at once; the prefill is selected, so the first digit replaces it.
    content->receivedField()->setFocus(Qt::PopupFocusReason);
    content->receivedField()->selectAll();
    return content;
}

bool isCheckoutOpen() {
    const QPointer<OverlayDialog> &dialog = openCheckoutDialog();
    // Besides the pointer still being live, the dialog must not report isFinished.
    return dialog && !dialog->isFinished();
}

} // namespace tillora

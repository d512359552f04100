/*
 * Builds the "Add Discount" dialog. Two chips switch between a fixed amount and a percentage. A
 * hidden line edit holds what the keypad types, and refresh mirrors that text, with its unit, in a
 * large display. Apply checks the text with discountField first, then passes calculateDiscount's
 * amount to the apply callback and accepts the dialog. Remove passes 0, and the close button
 * rejects without calling apply. The dialog always opens in fixed mode.
 */
#include "components/common/icons.h"
#include "components/billing_layouts/common/discount_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/messages.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "utils/formatting.h"
#include "utils/number_field.h"

namespace tillora {

namespace {
} // namespace

namespace {
// Any decimals: a percentage gives a discount of any precision, and the dialog reopens on it as stored.
NumberField discountField() { return moneyField(QStringLiteral("Discount")); }
} // namespace

// base_ is the amount a percentage is taken of. The current discount is used only to prefill the
// entry.
DiscountDialog::DiscountDialog(std::function<void(double)> apply, double baseAmount, double currentDiscount,
                               QWidget *parent)
    : QWidget(parent), apply_(std::move(apply)), base_(baseAmount) {
    setObjectName(QStringLiteral("discountDialog"));
    setFixedWidth(450);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->addWidget(title(QStringLiteral("Add Discount"), {.color = theme::brand(), .size = theme::textDisplay}, this));
    head->addStretch();
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(icons::close(theme::textDark()));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(36, 36);
    theme::setLook(close, theme::Look::closeButton);
    scannerSafe(close);
    // Closing this way never calls apply.
    connect(close, &QPushButton::clicked, this, [this] {
        if (OverlayDialog *d = enclosingDialog(this)) d->reject();
    });
    head->addWidget(close);
    root->addLayout(head);
    root->addWidget(br(16, this));

    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    fixedChip_ = chipButton(QStringLiteral("Fixed Amount"), this);
    percentChip_ = chipButton(QStringLiteral("Percentage (%)"), this);
    // Switching mode keeps the typed text and changes only its meaning: a typed 10 turns from 10
    // AED into 10% of base_.
    connect(fixedChip_, &QPushButton::clicked, this, [this] { setPercentage(false); });
    connect(percentChip_, &QPushButton::clicked, this, [this] { setPercentage(true); });
    modes->addWidget(fixedChip_, 1);
    modes->addWidget(percentChip_, 1);
    root->addLayout(modes);
    root->addWidget(br(16, this));

    auto *display = new QFrame(this);
    display->setObjectName(QStringLiteral("discountDisplay"));
    theme::setLook(display, theme::Look::washCard);
    auto *displayRow = new QHBoxLayout(display);
    displayRow->setContentsMargins(18, 10, 18, 10);
    displayRow->addStretch();
    value_ = text(QString(), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textHero}, display);
    value_->setObjectName(QStringLiteral("discountValue"));
    displayRow->addWidget(value_);
    displayRow->addWidget(brw(8, display));
    unit_ = text(QString(), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textHeading}, display);
    unit_->setObjectName(QStringLiteral("discountUnit"));
    displayRow->addWidget(unit_, 0, Qt::AlignBottom);
    displayRow->addStretch();
    root->addWidget(display);
    root->addWidget(br(14, this));

    // The keypad edits this text; the display shows it.
    entered_ = new QLineEdit(this);
    entered_->hide();
    // A current discount of zero or less opens with empty text. It is prefilled as a plain number
    // while the mode starts as fixed (see setPercentage(false) below).
    entered_->setText(currentDiscount > 0 ? plainNumberText(currentDiscount) : QString());
    connect(entered_, &QLineEdit::textChanged, this, &DiscountDialog::refresh);
    keypad_ = new NumericKeypad(entered_, this);
    // Keys 0 to 11 are the whole keypad in NumericKeypad numbering.
    for (int k = 0; k < 12; ++k) scannerSafe(keypad_->key(k));
    root->addWidget(keypad_, 0, Qt::AlignHCenter);
    root->addWidget(br(16, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton *remove = textButton(QStringLiteral("Remove Discount"), theme::danger(), this);
    scannerSafe(remove);
    connect(remove, &QPushButton::clicked, this, [this] { finish(0.0); });
    buttons->addWidget(remove, 1);
    QPushButton *applyButton = fillButton(QStringLiteral("Apply"), theme::success(), counter_icons::cash(theme::onFill()), this);
    connect(applyButton, &QPushButton::clicked, this, [this] {
        // A discount past the range is named, not applied as 0.
        const NumberReading typed = readNumber(entered_->text(), discountField());
        // A refused reading shows its message and leaves the dialog open with the text unchanged;
        // apply is not called.
        if (typed.isRefused()) showFailure(typed.message);
        else finish(calculateDiscount());
    });
    buttons->addWidget(applyButton, 1);
    root->addLayout(buttons);

    setPercentage(false);
}

double DiscountDialog::calculateDiscount() const {
    // Text that is no number (a lone ".") applies 0; the keypad types only digits and a point.
    const double value = readNumber(entered_->text(), discountField()).valueOr(0.0);
    // For example, with base_ 200 and 15 typed: percentage mode gives 200 × 15/100 = 30, and fixed
    // mode gives 15. No range check happens here; only Apply checks the range.
    return percentage_ ? base_ * (value / 100) : value;
}

void DiscountDialog::setPercentage(bool percentage) {
    percentage_ = percentage;
    setChipSelected(fixedChip_, !percentage, theme::brand());
    setChipSelected(percentChip_, percentage, theme::brand());
    // The unit label changes as soon as the mode does.
    refresh();
}

QString DiscountDialog::enteredText() const { return entered_->text(); }

void DiscountDialog::refresh() {
    const QString entered = entered_->text();
    // Empty text shows "0" while the entry itself stays empty.
    value_->setText(entered.isEmpty() ? QStringLiteral("0") : entered);
    unit_->setText(percentage_ ? QStringLiteral("%") : QStringLiteral("AED"));
}

void DiscountDialog::finish(double discount) {
    // The callback runs before the dialog closes. With no enclosing dialog it still runs, but
    // nothing closes.
    if (apply_) apply_(discount);
    if (OverlayDialog *d = enclosingDialog(this)) d->accept();
}

void showDiscountDialog(std::function<void(double)> apply, double currentDiscount, double baseAmount) {
    // The parameters arrive as current discount, then base amount, and are passed to the
    // constructor in the reverse order.
    auto *dialog = new OverlayDialog(new DiscountDialog(std::move(apply), baseAmount, currentDiscount), true);
    dialog->open();
}

} // namespace tillora

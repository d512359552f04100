/*
 * Builds the quantity dialog for a cart line: minus and plus buttons flank a read-only quantity
 * field that the keypad types into, and Update reads the field and hands the quantity to the
 * callback. increment and decrement read the field leniently and fall back to 1, while submit
 * reads it strictly and shows the refusal message. showUpdateQuantityDialog wraps the widget in an
 * OverlayDialog and opens it; submit closes that dialog after a positive quantity has been passed
 * on.
 */
#include "components/billing_layouts/common/quantity_dialog.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "utils/formatting.h"
#include "utils/number_field.h"

namespace tillora {

QPushButton *countButton(const QColor &color, const QIcon &icon, std::function<void()> action, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setIcon(icons::tinted(icon, theme::onFill()));
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(56, 56);
    button->setCursor(Qt::PointingHandCursor);
    // The hover and pressed states use the same colour darkened by factors of 1.12 and 1.3.
    button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: @radiusCard; }"
                                                      "QPushButton:hover { background: %2; }"
                                                      "QPushButton:pressed { background: %3; }"))
                              .arg(theme::css(color), theme::css(color.darker(112)), theme::css(color.darker(130))));
    scannerSafe(button);
    // An empty action leaves the button unconnected, so clicking it has no effect.
    if (action) QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

UpdateQuantityDialogWidget::UpdateQuantityDialogWidget(double currentQuantity, std::function<void(double)> update,
                                                       const QString &unit, QWidget *parent)
    : QWidget(parent), update_(std::move(update)) {
    setObjectName(QStringLiteral("quantityDialog"));
    setFixedWidth(420);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(0);
    root->addWidget(title(QStringLiteral("Update Quantity"), {.color = theme::brand(), .size = theme::textDisplay, .textAlign = Qt::AlignCenter}, this));
    root->addWidget(br(18, this));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    minus_ = countButton(theme::danger(), icons::minus(theme::onFill()), [this] { decrement(); }, this);
    minus_->setAccessibleName(QStringLiteral("Less"));
    row->addWidget(minus_);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("quantityBox"));
    box->setFixedSize(150, 56);
    box->setStyleSheet(theme::cardSheet(QStringLiteral("quantityBox"), theme::radiusCard, theme::brand(), 2));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 0, 8, 0);
    boxRow->setSpacing(4);
    boxRow->addWidget(iconLabel(counter_icons::cart(theme::textGrey()), 20, box));
    field_ = new QLineEdit(box);
    field_->setObjectName(QStringLiteral("quantityField"));
    // Read-only and unfocusable: the text changes only through the keypad bound to it and the plus
    // and minus buttons.
    field_->setReadOnly(true);
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFont(theme::displayFont(theme::textFigure, 700));
    theme::setLook(field_, theme::Look::bareField);
    field_->setText(plainNumberText(currentQuantity));
    boxRow->addWidget(field_, 1);
    QLabel *unitLabel = text(unit, {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textBody}, box);
    unitLabel->setObjectName(QStringLiteral("quantityUnit"));
    boxRow->addWidget(unitLabel);
    row->addWidget(box);
    plus_ = countButton(theme::success(), icons::plus(theme::onFill()), [this] { increment(); }, this);
    plus_->setAccessibleName(QStringLiteral("More"));
    row->addWidget(plus_);
    row->addStretch();
    root->addLayout(row);
    root->addWidget(br(16, this));

    keypad_ = new NumericKeypad(field_, this);
    // Runs scannerSafe over the keypad's twelve keys, indices 0 to 11, as is done for the other
    // buttons.
    for (int k = 0; k < 12; ++k) scannerSafe(keypad_->key(k));
    root->addWidget(keypad_, 0, Qt::AlignHCenter);
    root->addWidget(br(16, this));

    submit_ = new SubmitButton([this] { submit(); }, false, QStringLiteral("Update"), true, false, this);
    scannerSafe(submit_);
    root->addWidget(submit_);
}

namespace {
NumberField quantityKind() { return quantityField(QStringLiteral("Quantity")); }

// Plus and minus count from 1 when the text is no number (or one past the range).
double quantityOrOne(const QString &text) { return readNumber(text, quantityKind()).valueOr(1.0); }
} // namespace

// Example: text "3" becomes "4"; text that reads as no quantity counts as 1 and becomes "2".
void UpdateQuantityDialogWidget::increment() { field_->setText(plainNumberText(quantityOrOne(field_->text()) + 1)); }

// Never goes below 1: "2" becomes "1", while "1" or unreadable text is left as it is.
void UpdateQuantityDialogWidget::decrement() {
    const double q = quantityOrOne(field_->text());
    if (q > 1) field_->setText(plainNumberText(q - 1));
}

void UpdateQuantityDialogWidget::submit() {
    const NumberReading q = readNumber(field_->text(), quantityKind());
    // A refused reading shows its message and keeps the dialog open.
    if (q.isRefused()) {
        showFailure(q.message);
        return;
    }
    // A zero or valueless reading returns quietly, so nothing is updated and the dialog stays
    // open.
    if (!(q.valueOr(0) > 0)) return;
    if (update_) update_(q.value);
    // The enclosing overlay closes only after the callback has run; with no enclosing dialog
    // nothing closes.
    if (OverlayDialog *d = enclosingDialog(this)) d->accept();
}

void showUpdateQuantityDialog(std::function<void(double)> update, const QString &unit, double currentQuantity) {
    // The widget is created without a parent and passed to the new OverlayDialog; the caller keeps
    // no pointer to either.
    auto *dialog = new OverlayDialog(new UpdateQuantityDialogWidget(currentQuantity, std::move(update), unit), true);
    dialog->open();
}

} // namespace tillora

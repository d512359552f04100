/*
 * Builds the form that adds or edits a KOT option and turns its fields into a KotOption on
 * Confirm. The constructor fills the label, price and parent fields from the optional start
 * option. Only group options other than the edited one are offered as parents. onConfirm checks
 * the label and price, accepts the enclosing dialog and then hands the option to the stored
 * callback. showAddEditKot wraps a new form in an OverlayDialog and opens it.
 */
#include "screens/kot/add_edit_kot.h"

#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/form_fields.h"
#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/popup_lists.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "utils/formatting.h"
#include "utils/number_field.h"
#include "utils/ulid.h"

namespace tillora {

AddEditKot::AddEditKot(std::optional<KotOption> start, bool editing, const std::vector<KotOption> &options,
                       std::function<void(const KotOption &)> onResult, QWidget *parent)
    : QWidget(parent), start_(std::move(start)), onResult_(std::move(onResult)) {
    setObjectName(QStringLiteral("addEditKot"));
    setFixedWidth(400);
    theme::setLook(this, theme::Look::form);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    // The heading follows editing, not start. A prepared new option (start set, editing false)
    // still reads "Add KOT Option".
    heading_ = title(editing ? QStringLiteral("Edit KOT Option") : QStringLiteral("Add KOT Option"),
                     {.color = theme::brand(), .size = theme::textDisplay}, this);
    heading_->setObjectName(QStringLiteral("kotFormTitle"));
    column->addWidget(heading_);
    column->addWidget(br(16, this));

    label_ = lineField(QStringLiteral("kotLabel"));
    label_->setText(start_ ? start_->label : QString());
    column->addWidget(captioned(QStringLiteral("Label (e.g., Less Sugar)"), label_));

    price_ = lineField(QStringLiteral("kotPrice"));
    // A form without a start option shows "0", so an untouched price field confirms with a price
    // of 0.
    price_->setText(start_ ? plainNumberText(start_->price) : QStringLiteral("0"));
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *priceBox = new QWidget(this);
    auto *priceRow = new QHBoxLayout(priceBox);
    priceRow->setContentsMargins(0, 0, 0, 0);
    priceRow->setSpacing(8);
    priceRow->addWidget(price_, 1);
    // The suffix is fixed whatever the store's currency.
    priceRow->addWidget(text(QStringLiteral("AED"), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textLabel}, priceBox));
    column->addWidget(captioned(QStringLiteral("Price (Optional)"), priceBox));

    parent_ = new QComboBox(this);
    parent_->setObjectName(QStringLiteral("kotParent"));
    brandDropDown(parent_);
    parent_->setFixedHeight(40);
    QFont font = parent_->font();
    font.setPixelSize(theme::textLabel);
    parent_->setFont(font);
    // "None" carries an invalid QVariant, which onConfirm reads as no parent.
    parent_->addItem(QStringLiteral("None"), QVariant());
    for (const KotOption &option : options) {
        if (!option.isGroup()) continue;
        // Skipping the option's own id keeps an edited group from becoming its own parent.
        if (start_ && option.id == start_->id) continue;
        parent_->addItem(option.label, option.id);
    }
    // A stored parent that is not in the list leaves the combo on "None". It is remembered in
    // keptParent_, so confirming without touching the combo keeps it.
    if (start_ && start_->parentId) {
        const int at = parent_->findData(*start_->parentId);
        if (at >= 0) parent_->setCurrentIndex(at);
        else keptParent_ = start_->parentId;
    }
    // Connected after the starting selection is set. Any later change, even back to "None", drops
    // the kept parent so the visible choice wins.
    connect(parent_, &QComboBox::currentIndexChanged, this, [this] { keptParent_.reset(); });
    column->addWidget(captioned(QStringLiteral("Parent Option (Optional)"), parent_));

    message_ = text(QString(), {.color = theme::failure(), .size = theme::textCaption}, this);
    message_->setObjectName(QStringLiteral("kotMessage"));
    message_->setWordWrap(true);
    message_->hide();
    column->addWidget(message_);
    column->addWidget(br(8, this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textDark(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    scannerSafe(cancel_);
    buttons->addWidget(cancel_);
    confirm_ = primaryButton(icons::check(), QStringLiteral("Confirm"), [this] { onConfirm(); }, {}, this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    scannerSafe(confirm_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Cancel closes the dialog without calling onResult.
        if (OverlayDialog *dialog = enclosingDialog(this)) dialog->reject();
    });
}

void AddEditKot::onConfirm() {
    // Spaces count as a label; only an empty field holds the form.
    if (label_->text().isEmpty()) return;
    // The price text is read as a money field captioned "Price"; a refused reading carries its own
    // message, shown below.
    const NumberReading typed = readNumber(price_->text(), typedMoneyField(QStringLiteral("Price")));
    // Text that is no number ("abc") is a price of 0.
    const double price = typed.valueOr(0.0);
    // A negative price, or one past the range, would flow into every cart line that takes the option.
    if (typed.isRefused() || price < 0) {
        message_->setText(typed.isRefused() ? typed.message : QStringLiteral("Price must be 0 or more"));
        message_->show();
        return;
    }
    KotOption option;
    // An edited or prepared option keeps its id; only a form opened empty makes a new one.
    option.id = start_ ? start_->id : uuidV4();
    option.label = label_->text();
    option.price = price;
    const QVariant chosen = parent_->currentData();
    // The kept parent goes first. Otherwise the combo's data is used, and "None" leaves parentId
    // empty.
    if (keptParent_) option.parentId = keptParent_;
    else if (chosen.isValid()) option.parentId = chosen.toString();
    // The callback is copied to a local before the dialog is accepted, so it is still callable if
    // accepting tears down this form.
    const auto onResult = onResult_;
    if (OverlayDialog *dialog = enclosingDialog(this)) dialog->accept();
    if (onResult) onResult(option);
}

OverlayDialog *showAddEditKot(std::optional<KotOption> start, bool editing, const std::vector<KotOption> &options,
                              std::function<void(const KotOption &)> onResult) {
    // The form is built without a parent and handed to a new OverlayDialog, which is opened and
    // returned to the caller.
    auto *form = new AddEditKot(std::move(start), editing, options, std::move(onResult));
    auto *dialog = new OverlayDialog(form, true);
    dialog->open();
    return dialog;
}

} // namespace tillora

/*
 * Builds the "Select Delivery Person" picker. The constructor reads the delivery staff once and
 * fills a fixed-height box with one of three things: a read-failure view, a "No active drivers
 * found" label, or a scrolling list of tappable rows. Tapping a row calls choose, which stores a
 * copy of that driver and calls restyleEntries to recolour every row, redraw each avatar, show the
 * single check mark and enable the two action buttons. Those buttons pass chosen_ to the stored
 * callbacks and leave the dialog open; the caller closes it with closeDeliveryCheckout, which
 * accepts the enclosing OverlayDialog, while Cancel rejects it.
 */
#include "components/billing_layouts/common/delivery_checkout_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "db/app_user_db.h"
#include "utils/read_result.h"

namespace tillora {

namespace {
// Avatar size passed to avatarLabel both here and in restyleEntries, so a redrawn pixmap keeps the
// size of the first one.
constexpr int kAvatar = 40;
} // namespace

DeliveryCheckoutDialog::DeliveryCheckoutDialog(DriverAction onSave, DriverAction onPrintAndSave, QWidget *parent)
    : QWidget(parent), onSave_(std::move(onSave)), onPrintAndSave_(std::move(onPrintAndSave)) {
    setObjectName(QStringLiteral("deliveryCheckout"));
    setFixedWidth(500);
    // An unreadable staff list offers no one, and says why, rather than taking the counter down.
    ReadResult<std::vector<AppUser>> read = AppUserDB::getDeliveryPersons();
    // On a failed read drivers_ stays empty, so entries_ stays empty too; the branch below tests
    // read.ok() rather than emptiness, so an unreadable list is not reported as "No active drivers
    // found".
    if (read.ok()) drivers_ = std::move(*read.value);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 22);
    root->setSpacing(0);
    root->addWidget(title(QStringLiteral("Select Delivery Person"), {.color = theme::brand(), .size = theme::textPage}, this));
    root->addWidget(br(16, this));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("driversBox"));
    box->setFixedHeight(300);
    theme::setLook(box, theme::Look::card);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    if (!read.ok()) {
        auto *failure = new LoadStateView(box);
        failure->setObjectName(QStringLiteral("driversFailure"));
        failure->showReadFailure(QStringLiteral("the staff"), read.error, /*log=*/true);
        boxLayout->addWidget(failure);
    } else if (drivers_.empty()) {
        QLabel *none = text(QStringLiteral("No active drivers found"),
                            {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, box);
        none->setObjectName(QStringLiteral("noDrivers"));
        boxLayout->addWidget(none);
    } else {
        // The list is built only when there is at least one driver.
        auto *scroll = scrollArea(box, {.horizontalBar = false});
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("driversHolder"));
        theme::setLook(holder, theme::Look::surface);
        scroll->setStyleSheet(theme::sheet(QStringLiteral("QScrollArea { background: @surface; border: none; border-radius: @radiusCard; }")));
        list_ = new QVBoxLayout(holder);
        list_->setContentsMargins(0, 0, 0, 0);
        list_->setSpacing(0);
        // entries_, avatars_ and checks_ are pushed in the same order as drivers_, so index i
        // names the same driver in all four; choose and restyleEntries rely on this. A rule goes
        // before every row but the first, so n drivers get n-1 rules, and the rules are kept out
        // of entries_.
        for (size_t i = 0; i < drivers_.size(); ++i) {
            if (i > 0) {
                auto *rule = new QFrame(holder);
                rule->setFixedHeight(1);
                rule->setStyleSheet(theme::fillSheet(theme::ruleLight()));
                list_->addWidget(rule);
            }
            auto *entry = new TapFrame(holder);
            entry->setObjectName(QStringLiteral("driverEntry"));
            auto *row = new QHBoxLayout(entry);
            row->setContentsMargins(14, 10, 14, 10);
            row->setSpacing(12);
            QLabel *avatar = avatarLabel(kAvatar, theme::keyFill(), theme::textGrey(), entry);
            row->addWidget(avatar);
            QLabel *name = text(drivers_[i].username, {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLead}, entry);
            // Clicks on the name pass through to the TapFrame, so tapping the name selects the
            // row.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(name, 1);
            QLabel *check = iconLabel(icons::checkCircle(theme::brand()), 24, entry);
            row->addWidget(check);
            // i is captured by value, so each row chooses its own driver.
            connect(entry, &TapFrame::tapped, this, [this, i] { choose(i); });
            list_->addWidget(entry);
            entries_.push_back(entry);
            avatars_.push_back(avatar);
            checks_.push_back(check);
        }
        // The trailing stretch keeps a short list at the top of the 300-pixel box.
        list_->addStretch();
        scroll->setWidget(holder);
        boxLayout->addWidget(scroll);
    }
    root->addWidget(box);
    root->addWidget(br(18, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textDark(), this);
    scannerSafe(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // If the widget sits in no OverlayDialog, Cancel does nothing.
        if (OverlayDialog *d = enclosingDialog(this)) d->reject();
    });
    buttons->addWidget(cancel_);
    printAndSave_ = fillButton(QStringLiteral("Print && Save"), theme::pending(), counter_icons::print(theme::onFill()), this);
    connect(printAndSave_, &QPushButton::clicked, this, [this] {
        // With no driver chosen or no callback, the click does nothing. restyleEntries also keeps
        // this button disabled until a driver is chosen.
        if (chosen_ && onPrintAndSave_) onPrintAndSave_(chosen_);
    });
    buttons->addWidget(printAndSave_);
    save_ = fillButton(QStringLiteral("Save Order"), theme::success(), counter_icons::save(theme::onFill()), this);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (chosen_ && onSave_) onSave_(chosen_);
    });
    buttons->addWidget(save_);
    buttons->addStretch();
    root->addLayout(buttons);

    // chosen_ is still empty here, so both action buttons start disabled.
    restyleEntries();
}

void DeliveryCheckoutDialog::choose(size_t index) {
    // An out-of-range index is ignored and the previous choice is kept.
    if (index >= drivers_.size()) return;
    chosen_ = drivers_[index];
    restyleEntries();
}

void DeliveryCheckoutDialog::restyleEntries() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Rows are matched by driver id, not by position, against the stored copy in chosen_.
        const bool on = chosen_ && chosen_->id == drivers_[i].id;
        entries_[i]->setProperty("chosen", on);
        entries_[i]->setStyleSheet(on ? theme::sheet(QStringLiteral("#driverEntry { background: @brandChosen; }"))
                                      : theme::sheet(QStringLiteral("#driverEntry { background: transparent; }"
                                                                    "#driverEntry:hover { background: @rowHover; }")));
        // A parentless label is built only to render an avatar in the new colours. setPixmap
        // copies its pixmap into the existing avatar, and then the temporary label is deleted.
        QLabel *fresh = avatarLabel(kAvatar, on ? theme::brand() : theme::keyFill(), on ? theme::onFill() : theme::textGrey());
        avatars_[i]->setPixmap(fresh->pixmap());
        delete fresh;
        checks_[i]->setVisible(on);
    }
    printAndSave_->setEnabled(chosen_.has_value());
    save_->setEnabled(chosen_.has_value());
}

// Returns the content widget rather than the OverlayDialog, because closeDeliveryCheckout finds
// the dialog from the content.
DeliveryCheckoutDialog *showDeliveryCheckout(DriverAction onSave, DriverAction onPrintAndSave) {
    auto *content = new DeliveryCheckoutDialog(std::move(onSave), std::move(onPrintAndSave));
    auto *dialog = new OverlayDialog(content, true);
    dialog->open();
    return content;
}

void closeDeliveryCheckout(DeliveryCheckoutDialog *dialog) {
    // A null pointer is ignored. Closing here accepts the dialog, while Cancel rejects it.
    if (!dialog) return;
    if (OverlayDialog *d = enclosingDialog(dialog)) d->accept();
}

} // namespace tillora

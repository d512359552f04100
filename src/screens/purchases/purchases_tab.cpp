/*
 * Implements the Purchases tab: a row of status filter chips and a "New Purchase" button above a
 * scroll area of PurchaseCard widgets. The card list is rebuilt from PurchaseDB on every load.
 * setFilter records the chosen status, updates which chip is highlighted, and reloads. Creating a
 * purchase, editing one through AddEditPurchase, and marking one received all end by calling
 * loadPurchases again. Each load replaces the scroll area's whole body widget, so card pointers
 * and the LoadStateView pointer from an earlier load must not be kept. Callbacks that can run
 * after the tab is destroyed hold a QPointer and do nothing once it is null.
 */
#include "screens/purchases/purchases_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "screens/purchases/add_edit_purchase.h"
#include "screens/purchases/purchase_widgets.h"
#include "utils/date_pattern.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Each of the three statuses has its own theme colour. The grey after the switch covers any value
// outside those three, and leaving out a default case lets the compiler warn about an unhandled
// enumerator.
QColor statusColour(PurchaseStatus status) {
    switch (status) {
    case PurchaseStatus::pending: return theme::notice();
    case PurchaseStatus::received: return theme::success();
    case PurchaseStatus::cancelled: return theme::failure();
    }
    return theme::textGrey();
}

} // namespace

FilterChip::FilterChip(const QString &label, const QColor &colour, QWidget *parent)
    : QPushButton(label, parent), colour_(colour) {
    setObjectName(QStringLiteral("filterChip"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
    setAutoDefault(false);
    // Called here so each chip starts with the unselected font and grey style; PurchasesTab then
    // selects the "All" chip.
    setSelected(false);
}

// A selected chip is filled with its own colour in bold. An unselected chip uses the quiet grey
// fill with weight 500.
void FilterChip::setSelected(bool selected) {
    setFont(theme::displayFont(theme::textBody, selected ? 700 : 500));
    setStyleSheet(theme::chipSheet({.height = 36,
                                    .ground = selected ? colour_ : theme::quietFill(),
                                    .ink = selected ? theme::onFill() : theme::chipText()}));
}

// The whole card is a button: clicking anywhere on it except "Mark Received" calls onOpen.
PurchaseCard::PurchaseCard(const Purchase &purchase, std::function<void()> onOpen, std::function<void()> onMarkReceived,
                           QWidget *parent)
    : QPushButton(parent), purchase_(purchase) {
    setObjectName(QStringLiteral("purchaseCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(84);
    setAutoDefault(false);
    // The appended rule adds a brand-coloured border on hover on top of the shared card sheet.
    setStyleSheet(theme::cardSheet(QStringLiteral("purchaseCard")) +
                  QStringLiteral("#purchaseCard:hover { border: 1px solid %1; }").arg(theme::css(theme::brand())));
    const QColor colour = statusColour(purchase.status);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    auto *badgeIcon = new QLabel(this);
    badgeIcon->setFixedSize(46, 46);
    badgeIcon->setAlignment(Qt::AlignCenter);
    badgeIcon->setPixmap(purchase_ui::receiptIcon(colour).pixmap(24, 24));
    badgeIcon->setStyleSheet(theme::iconTileSheet(theme::withAlpha(colour, 30)));
    row->addWidget(badgeIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    QLabel *number = tillora::text(purchase.purchaseNo, {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLead}, this);
    number->setObjectName(QStringLiteral("purchaseNo"));
    top->addWidget(number);
    QLabel *status = tillora::text(statusText(), {.color = colour, .fontWeight = 700, .size = theme::textTiny}, this);
    status->setObjectName(QStringLiteral("statusBadge"));
    status->setStyleSheet(theme::tagSheet(colour, theme::withAlpha(colour, 30)));
    top->addWidget(status);
    top->addStretch(1);
    texts->addLayout(top);
    QLabel *detail = tillora::text(detailText(), {.color = theme::textGrey(), .size = theme::textCaption}, this);
    detail->setObjectName(QStringLiteral("purchaseDetail"));
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    auto *total = new Currency(roundToFixed(purchase.totalAmount, 2), theme::textDark(), theme::textTitle, theme::textLabel, 700, this);
    total->setObjectName(QStringLiteral("purchaseTotal"));
    row->addWidget(total);
    // Only pending purchases get the button. For every other status markReceived_ stays null,
    // which is what markReceivedButton() reports.
    if (purchase.status == PurchaseStatus::pending) {
        markReceived_ = purchase_ui::outlineButton(icons::check(theme::success()), QStringLiteral("Mark Received"),
                                                   theme::success(), this);
        markReceived_->setObjectName(QStringLiteral("markReceivedButton"));
        connect(markReceived_, &QPushButton::clicked, this, [onMarkReceived = std::move(onMarkReceived)] {
            onMarkReceived();
        });
        row->addWidget(markReceived_);
    }
    // The labels and the total let mouse events pass through to the card, so a click on any of
    // them still reaches the QPushButton and opens the purchase. The Mark Received button is left
    // out, so its clicks stay its own.
    for (QLabel *l : {badgeIcon, number, status, detail}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    total->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QPushButton::clicked, this, [onOpen = std::move(onOpen)] { onOpen(); });
}

// The status name from valueName, in capitals.
QString PurchaseCard::statusText() const { return valueName(purchase_.status).toUpper(); }

// Joins the vendor name, the creation date in "MMM d, yyyy" form and the number of lines in
// purchase_.items.
QString PurchaseCard::detailText() const {
    return QStringLiteral("%1  ·  %2  ·  %3 items")
        .arg(purchase_.vendorName, formatPattern(purchase_.createdAt, QStringLiteral("MMM d, yyyy")))
        .arg(purchase_.items.size());
}

PurchasesTab::PurchasesTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("purchasesTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(14);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    // The order here must match the order array in setFilter, because setFilter maps each chip's
    // index to its status.
    const std::vector<std::pair<QString, std::optional<PurchaseStatus>>> filters{
        {QStringLiteral("All"), std::nullopt},
        {QStringLiteral("Pending"), PurchaseStatus::pending},
        {QStringLiteral("Received"), PurchaseStatus::received},
        {QStringLiteral("Cancelled"), PurchaseStatus::cancelled}};
    for (const auto &[label, status] : filters) {
        // The "All" chip has no status, so it uses the brand colour.
        auto *chip = new FilterChip(label, status ? statusColour(*status) : theme::brand(), this);
        // Capturing status by value gives each chip's lambda its own copy of that chip's filter.
        connect(chip, &QPushButton::clicked, this, [this, status = status] { setFilter(status); });
        chips_ << chip;
        bar->addWidget(chip);
    }
    // Selecting "All" at the start matches filter_, which starts as nullopt.
    chips_.first()->setSelected(true);
    bar->addStretch(1);
    newPurchase_ = purchase_ui::outlineButton(icons::plus(theme::brand()), QStringLiteral("New Purchase"), theme::brand(), this);
    newPurchase_->setObjectName(QStringLiteral("newPurchaseButton"));
    // The dialog's callback can run after this tab is gone, so it holds a QPointer rather than
    // this.
    QPointer<PurchasesTab> self(this);
    connect(newPurchase_, &QPushButton::clicked, this, [self] {
        AddEditPurchase::open(std::nullopt, [self](bool saved) {
            // A cancelled or unsaved dialog changes nothing. Only a save reloads the list and
            // shows the success message.
            if (!self || !saved) return;
            self->loadPurchases();
            showSuccess(QStringLiteral("Purchase created successfully"));
        });
    });
    bar->addWidget(newPurchase_);
    column->addLayout(bar);
    scroll_ = scrollArea(this, {.transparent = true});
    column->addWidget(scroll_, 1);
    // The first load happens during construction, so the tab shows data as soon as it appears.
    loadPurchases();
}

// Searches only the current body. Before any body is set, it returns an empty list.
QList<PurchaseCard *> PurchasesTab::cards() const {
    return scroll_->widget() ? scroll_->widget()->findChildren<PurchaseCard *>() : QList<PurchaseCard *>{};
}

// chips_ and order both hold four entries in the same order, so index i links a chip to its
// status. Choosing the filter that is already active still reloads.
void PurchasesTab::setFilter(std::optional<PurchaseStatus> filter) {
    filter_ = filter;
    static const std::optional<PurchaseStatus> order[] = {std::nullopt, PurchaseStatus::pending,
                                                          PurchaseStatus::received, PurchaseStatus::cancelled};
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(order[i] == filter);
    loadPurchases();
}

// The read is synchronous and runs before the old body is torn down, so the filter in effect is
// applied to fresh data on every call.
void PurchasesTab::loadPurchases() {
    const ReadResult<std::vector<Purchase>> read =
        filter_ ? PurchaseDB::getPurchasesByStatus(*filter_) : PurchaseDB::getAllPurchases();
    // state_ pointed into the old body, so it is cleared before that body is released.
    state_ = nullptr;
    // takeWidget detaches the old body and deleteLater postpones its deletion until control
    // returns to the event loop. This matters when the reload is started from code running inside
    // that body.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("purchasesBody"));
    theme::setLook(body, theme::Look::clear);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    // Both a failed read and an empty result show a LoadStateView. A failure shows the error, and
    // an empty list shows "No purchases found".
    if (!read.ok() || read.value->empty()) {
        state_ = new LoadStateView(body);
        if (!read.ok())
            state_->showReadFailure(QStringLiteral("purchases"), read.error);
        else
            state_->showEmpty(QStringLiteral("No purchases found"), purchase_ui::receiptIcon(theme::textGrey()));
        column->addWidget(state_);
    } else {
        QPointer<PurchasesTab> self(this);
        // Each card's callbacks hold a QPointer to the tab plus a copy of the purchase, or just
        // its id. They stay valid after the list they came from is replaced.
        for (const Purchase &p : *read.value) {
            column->addWidget(new PurchaseCard(
                p,
                [self, p] {
                    // Editing an existing purchase reloads only after a save, and unlike creating
                    // one it shows no success message.
                    AddEditPurchase::open(p, [self](bool saved) {
                        if (self && saved) self->loadPurchases();
                    });
                },
                [self, id = p.id] {
                    if (self) self->markReceived(id);
                },
                body));
        }
    }
    // The trailing stretch keeps the cards packed at the top when they do not fill the scroll
    // area.
    column->addStretch(1);
    scroll_->setWidget(body);
}

// The database update runs through attempt and whenDone with this as the context. On failure a
// message with the reason is shown and the list stays as it is. On success the list is reloaded
// first and the success message shown after.
void PurchasesTab::markReceived(const QString &id) {
    whenDone(this, attempt([&] { return PurchaseDB::markAsReceived(id); }), [this](QFuture<void> done) {
        if (const std::optional<QString> reason = failureOf(done))
            return showFailure(QStringLiteral("Could not mark the purchase received"), *reason);
        loadPurchases();
        showSuccess(QStringLiteral("Purchase marked as received"));
    });
}

} // namespace tillora

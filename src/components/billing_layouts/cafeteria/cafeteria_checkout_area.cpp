/*
 * Shows the cart's subtotal, tax and payable amount, one chip per order type and the order
 * buttons, and stores the cart as an active order. The owner pushes each new CounterSale through
 * setState, which redraws everything through refresh and refreshButtons. Chip taps and checkout
 * clicks only call back out through CheckoutAreaActions; the owner is expected to send the changed
 * state back in. Save Order runs saveOrder, which asks for a driver first on delivery, and then
 * processSave, which writes the order, optionally prints it and clears the cart on the UI thread.
 * The saving_ flag ties these steps together: it blocks a second save and swaps the Save label for
 * a spinner until the save completes.
 */
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"

#include <memory>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/activity_spinner.h"
#include "components/common/addon_switch.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/printing.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "constants/addons.h"
#include "controllers/async.h"
#include "controllers/sale_operations.h"
#include "db/addons_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/future.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Builds the 56-pixel-high filled buttons of the bottom row; the icon is tinted to the on-fill
// colour, so any icon passed in is recoloured to match the label.
QPushButton *bigButton(const QIcon &icon, const QString &label, const QColor &fill) {
    auto *button = new QPushButton(icons::tinted(icon, theme::onFill()), label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(56);
    button->setIconSize(QSize(20, 20));
    button->setFont(theme::displayFont(theme::textLead, 700));
    button->setStyleSheet(theme::filledButtonSheet(fill, theme::radiusCard, QString::fromLatin1(theme::padButton)));
    return button;
}

// An OrderType value outside the three cases falls through to an empty icon rather than leaving
// the chip with a stale one.
QIcon orderTypeIcon(OrderType type, const QColor &color) {
    switch (type) {
    case OrderType::dineIn: return cafeteria_icons::table(color);
    case OrderType::takeaway: return cafeteria_icons::bag(color);
    case OrderType::delivery: return icons::delivery(color);
    }
    return {};
}

// Swaps the amount widget at the end of a label row; current is passed by reference so the
// caller's member ends up pointing at next. On the first call current is null and next is simply
// appended.
void replaceAmount(QHBoxLayout *row, QWidget *&current, QWidget *next) {
    if (current) {
        row->removeWidget(current);
        // Deletion is deferred, so the old widget is hidden at once to keep it from drawing beside
        // its replacement until the event loop deletes it.
        current->deleteLater();
        current->hide();
    }
    current = next;
    next->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(next, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// The receipt of a saved order on the default printer; a missing printer or a failed build or send
// is shown by the print path itself.
QFuture<void> printSavedOrder(const CounterSale &sale, const QString &orderId, const std::optional<AppUser> &driver) {
    QFuture<Bytes> bytes = attempt([&] { return receiptBytes(savedOrderReceipt(sale, orderId, driver)); });
    return printOnDefaultPrinter(bytes, MissingPrinterNotice::notConfigured);
}

} // namespace

// Capitalises only the first letter and lowercases the rest, so a value name such as "dineIn"
// becomes "Dinein" rather than "Dine In".
QString orderTypeLabel(OrderType type) {
    const QString name = valueName(type);
    return name.left(1).toUpper() + name.mid(1).toLower();
}

CafeteriaCheckoutArea::CafeteriaCheckoutArea(CheckoutAreaActions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cafeteriaCheckout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(6);

    // Each row holds the label and a stretch; the returned row is kept so refresh can append the
    // amount after the stretch, on the right.
    auto labelRow = [&](const QString &label, const QColor &color, double size, int weight) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(label, {.color = color, .fontFamily = theme::displayFamily(), .fontWeight = weight, .size = size}));
        row->addStretch();
        column->addLayout(row);
        return row;
    };
    subtotalRow_ = labelRow(QStringLiteral("Subtotal"), theme::textDark(), theme::textLabel, 500);
    taxRow_ = labelRow(QStringLiteral("Tax"), theme::textGrey(), theme::textLabel, 500);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    theme::setLook(divider, theme::Look::divider);
    column->addWidget(br(2));
    column->addWidget(divider);
    column->addWidget(br(2));
    payableRow_ = labelRow(QStringLiteral("Net Payable"), theme::textDark(), theme::textTitle, 700);
    column->addWidget(br(6));

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // One chip per entry of kOrderTypes; the pair list keeps the type with its button so refresh
    // and chip() can find either.
    for (OrderType type : kOrderTypes) {
        auto *chip = new QPushButton(orderTypeLabel(type));
        chip->setObjectName(QStringLiteral("orderTypeChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(38);
        chip->setIconSize(QSize(18, 18));
        // The click only reports the wish; the chip's look changes once the owner sends back a
        // state with the new selectedOrderType.
        connect(chip, &QPushButton::clicked, this, [this, type] {
            // A tap on the chosen chip would deselect it; that does nothing.
            if (type != orderType() && actions_.onOrderType) actions_.onOrderType(type);
        });
        chips_.emplace_back(type, chip);
        chipRow->addWidget(chip, 1);
    }
    column->addLayout(chipRow);
    column->addWidget(br(8));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    save_ = bigButton(cafeteria_icons::save(theme::onFill()), QStringLiteral("Save Order"), theme::successDark());
    save_->setObjectName(QStringLiteral("saveOrderButton"));
    // The spinner is laid out inside the Save button itself, so it sits centred over the button
    // while the label and icon are cleared.
    auto *spinnerRow = new QHBoxLayout(save_);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    saveSpinner_ = new ActivitySpinner(theme::onFill(), 22);
    saveSpinner_->hide();
    spinnerRow->addWidget(saveSpinner_, 0, Qt::AlignCenter);
    checkout_ = bigButton(cafeteria_icons::arrowForward(theme::onFill()), QStringLiteral("Checkout"), theme::brand());
    checkout_->setObjectName(QStringLiteral("checkoutButton"));
    checkout_->setLayoutDirection(Qt::RightToLeft); // the arrow after the label
    create_ = bigButton(cafeteria_icons::arrowForward(theme::onFill()), QStringLiteral("Create Order"), theme::brand());
    create_->setObjectName(QStringLiteral("createOrderButton"));
    create_->setLayoutDirection(Qt::RightToLeft);
    buttons->addWidget(save_, 1);
    buttons->addWidget(checkout_, 1);
    buttons->addWidget(create_, 1);
    column->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &CafeteriaCheckoutArea::saveOrder);
    // Checkout and Create Order share one action; only one of them is visible at a time, according
    // to refreshButtons.
    for (QPushButton *b : {checkout_, create_})
        connect(b, &QPushButton::clicked, this, [this] {
            if (!state_.items.empty() && actions_.onCheckout) actions_.onCheckout();
        });
    // Draws the empty starting state, so every amount widget and chip style exists before the
    // first setState.
    refresh();
}

// A linear search over the few chips; null for a type that has no chip.
QPushButton *CafeteriaCheckoutArea::chip(OrderType type) const {
    for (const auto &[t, chip] : chips_)
        if (t == type) return chip;
    return nullptr;
}

void CafeteriaCheckoutArea::setState(const CounterSale &state) {
    // Worked out before state_ is overwritten, since after the copy the old id is gone.
    const bool newOrderId = state.orderId != state_.orderId;
    state_ = state;
    refresh();
    // When the owner answers onOrderType by pushing the sale back (as setOrderType does in the
    // layout), that second setState carries the same orderId, so this branch does not run again.
    if (newOrderId && state_.orderId) {
        // A loaded order brings its own order type back (a delivery stays a delivery).
        std::optional<TableOrder> loaded;
        try {
            loaded = TableOrderDB::getOrder(*state_.orderId);
        } catch (const std::exception &e) {
            showFailure(readFailureText(QStringLiteral("the loaded order"), QString::fromUtf8(e.what())));
        }
        if (loaded && loaded->orderType != orderType() && actions_.onOrderType) actions_.onOrderType(loaded->orderType);
    }
}

// Rebuilds three Currency widgets on every call and keeps their amount labels for the getters,
// which therefore change identity after each refresh.
void CafeteriaCheckoutArea::refresh() {
    const SummaryFigures totals = state_.summary();
    auto *subtotal = new Currency(totals.subtotal, theme::textDark(), theme::textLabel, theme::textBody, 600);
    replaceAmount(subtotalRow_, subtotalAmount_, subtotal);
    subtotalText_ = subtotal->amountLabel();
    auto *tax = new Currency(totals.tax, theme::textGrey(), theme::textLabel, theme::textBody, 500);
    replaceAmount(taxRow_, taxAmount_, tax);
    taxText_ = tax->amountLabel();
    auto *payable = new Currency(totals.total, theme::brand(), theme::textFigure, theme::textHeading, 800);
    replaceAmount(payableRow_, payableAmount_, payable);
    payableText_ = payable->amountLabel();

    // The chosen chip is filled with the deep danger colour and bold text; the others keep the
    // quiet fill and ink-coloured icons.
    for (const auto &[type, chip] : chips_) {
        const bool chosen = type == orderType();
        chip->setIcon(orderTypeIcon(type, chosen ? theme::onFill() : theme::ink()));
        chip->setStyleSheet(theme::chipSheet({.height = 38,
                                              .ground = chosen ? theme::dangerDeep() : theme::quietFill(),
                                              .ink = chosen ? theme::onFill() : theme::ink(),
                                              .padding = QStringLiteral("0 10px"),
                                              .fontSize = theme::textBody,
                                              .weight = chosen ? 700 : 500}));
    }
    refreshButtons();
}

void CafeteriaCheckoutArea::refreshButtons() {
    // Without a selected order type, orderType() counts as dine-in.
    const bool delivery = orderType() == OrderType::delivery;
    // Save plus Checkout appear when the tables addon is shown or the order is a delivery;
    // otherwise Create Order stands alone.
    const bool twoButtons = addonShownOrTold(QString::fromLatin1(addon_ids::tables)) || delivery;
    const bool hasItems = !state_.items.empty();
    save_->setVisible(twoButtons);
    checkout_->setVisible(twoButtons);
    create_->setVisible(!twoButtons);
    // Save needs items and either a table or delivery: a dine-in cart with items but no table
    // leaves it disabled; while saving it stays disabled whatever else holds.
    save_->setEnabled((state_.selectedTable.has_value() || delivery) && hasItems && !saving_);
    save_->setText(saving_ ? QString() : QStringLiteral("Save Order"));
    save_->setIcon(saving_ ? QIcon() : icons::tinted(cafeteria_icons::save(theme::onFill()), theme::onFill()));
    saveSpinner_->setVisible(saving_);
    checkout_->setEnabled(hasItems);
    create_->setEnabled(hasItems);
}

// Entry point of the Save button; delivery goes through the driver dialog, any other type saves
// straight to the selected table.
void CafeteriaCheckoutArea::saveOrder() {
    // A second click queued before the button repainted must not store the order twice.
    if (saving_ || state_.items.empty()) return;
    if (orderType() == OrderType::delivery) {
        QPointer<CafeteriaCheckoutArea> self(this);
        // The dialog pointer is shared so the callbacks, built before showDeliveryCheckout returns
        // it, can close it later; it is nulled after closing so it is closed once.
        auto dialog = std::make_shared<DeliveryCheckoutDialog *>(nullptr);
        // Builds the two callbacks of the dialog, one that saves only and one that saves and
        // prints; a result without a driver just closes the dialog.
        auto chosen = [self, dialog](bool print) {
            return [self, dialog, print](const std::optional<AppUser> &driver) {
                if (*dialog) closeDeliveryCheckout(*dialog);
                *dialog = nullptr;
                if (driver && self) self->processSave(driver, print);
            };
        };
        *dialog = showDeliveryCheckout(chosen(false), chosen(true));
        return;
    }
    // Without a selected table a non-delivery save does nothing.
    if (state_.selectedTable) processSave(std::nullopt);
}

// Returns an already-completed future when a save is running, so callers can always wait on the
// result.
QFuture<void> CafeteriaCheckoutArea::processSave(const std::optional<AppUser> &driver, bool print) {
    if (saving_) return kevra::readyFuture();
    saving_ = true;
    refreshButtons();

    // done completes only through finish, which every branch below ends with.
    kevra::Completion<void> done;
    QPointer<CafeteriaCheckoutArea> self(this);
    // The completion succeeds even when the widget is gone, so a caller waiting on the future is
    // never left hanging.
    auto finish = [self, done] {
        if (self) {
            self->saving_ = false;
            self->refreshButtons();
        }
        done.succeed();
    };

    // A copy of the sale, so cart changes while the write runs cannot alter what is stored,
    // printed or reported.
    const CounterSale sale = state_;
    const std::optional<QString> tableId = savedOrderTable(sale);
    // The table is kept only when the order is stored against one; it picks the success message
    // below.
    const std::optional<RestaurantTable> table = tableId ? sale.selectedTable : std::nullopt;
    TableOrder order;
    // The order and its place on the table are one write: a crash between them would hide the order.
    QFuture<void> stored = attempt([&] {
        order = orderRecord(savedOrder(sale, driver));
        return storeOrder(order, tableId);
    });

    // Continued on the application: the messages must show even when the counter went away.
    onUiThread(stored, [=](QFuture<void> storeDone) {
        if (failedAsNoLongerActive(storeDone)) {
            // Its lines were billed already: kept in the cart they would be sold again.
            showNotice(OrderNoLongerActive().what());
            if (self && self->actions_.onClear) self->actions_.onClear();
            finish();
            return;
        }
        // notStoredFailure yields a message only when the store failed; the cart is kept so the
        // user can retry.
        if (const auto error = notStoredFailure(storeDone, QStringLiteral("the order was not stored"), QStringLiteral("press Save Order again"))) {
            showFailure(*error);
            finish();
            return;
        }
        // From here the order is stored: a receipt that fails says so on its own, and the cart is
        // still cleared, or a retry would store the same sale again under a new id.
        QFuture<void> printed = print ? printSavedOrder(sale, order.id, driver) : kevra::readyFuture();
        // The print result is ignored here; any print failure has already been shown by the print
        // path.
        onUiThread(printed, [=](QFuture<void>) {
            showSuccess(table ? QStringLiteral("Order saved to ") + table->name : QStringLiteral("Order saved successfully"));
            if (self && self->actions_.onClear) self->actions_.onClear();
            finish();
        });
    });
    return done.future();
}

} // namespace tillora

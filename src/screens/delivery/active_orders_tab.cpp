/*
 * Lists the active takeaway and delivery orders, and optionally held dine-in sales, as cards. Each
 * card leads to dialogs for the details, assigning a driver and completing the order. Every change
 * to the table-order store calls scheduleReload, which folds bursts of changes into one reload()
 * per event-loop turn. reload() discards the old cards, reads the list through activeOrders, and
 * builds a card per order or one message box for an empty list or a failed read. Card buttons
 * capture their own copy of the order. Store writes report through whenDone: a failure keeps the
 * dialog open for another try, and success closes it.
 */
#include "screens/delivery/active_orders_tab.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/action_dialog.h"
#include "components/common/currency.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/messages.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "controllers/async.h"
#include "controllers/order_lifecycle.h"
#include "controllers/counter_handover.h"
#include "controllers/sale_operations.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "kevra/box/box_listenable.h"
#include "kevra/future.h"
#include "utils/date_pattern.h"
#include "utils/formatting.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// A scroll area fills its content with the window's ground; inside a white dialog the list
// should stay white.
void seeThrough(QScrollArea *scroll) {
    scroll->viewport()->setAutoFillBackground(false);
    if (scroll->widget()) scroll->widget()->setAutoFillBackground(false);
}

// One width whatever the count or the window: the cards pack from the left and wrap, as on the
// history tab, so one order looks as three do.
constexpr int kCardWidth = 350;
// The gap both between cards in a row and between rows of cards.
constexpr int kGap = 16;

// The last four characters of the id. An id shorter than that shows whole.
QString shortId(const TableOrder &order) { return order.id.right(4); }

// A stored start time outside the calendar shows no time; the card still shows the order.
QString timeText(qint64 ms, const char *pattern) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    return time.isValid() ? formatPattern(time, QString::fromLatin1(pattern)) : QString();
}

// An empty string counts as absent, so an empty customer name shows "Walk-in" and an empty phone
// shows no phone.
bool present(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// On this tab every listed dine-in order is a held sale, because isListed admits a dine-in order
// only when it has no table to show it.
bool isHeld(const TableOrder &order) { return order.orderType == OrderType::dineIn; }

QPushButton *closeIconButton(QWidget *parent) {
    auto *close = new QPushButton(parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(icons::close(theme::textDark()));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    theme::setLook(close, theme::Look::closeButton);
    scannerSafe(close);
    return close;
}

QHBoxLayout *iconRow(const QIcon &icon, QWidget *label) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, 18));
    row->addWidget(label);
    return row;
}

// Polishing first applies the style sheet, so the extra padding counts in sizeHint. The minimum
// width then keeps the label uncut when the button shares a row.
QPushButton *smallButton(const QString &label, const QColor &color, const QIcon &icon, QWidget *parent) {
    QPushButton *b = fillButton(label, color, icon, parent);
    b->setMinimumHeight(38);
    b->setFont(theme::displayFont(theme::textCaption, 600));
    b->setIconSize(QSize(16, 16));
    b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton { padding: 0 10px; }"));
    b->ensurePolished();
    b->setMinimumWidth(b->sizeHint().width());
    return b;
}

} // namespace

ActiveOrdersTab::ActiveOrdersTab(HeldSales held, QWidget *parent) : QWidget(parent), held_(held) {
    setObjectName(QStringLiteral("activeOrdersTab"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    scroll_ = scrollArea(this, {.horizontalBar = false, .transparent = true});
    holder_ = new QWidget;
    holder_->setObjectName(QStringLiteral("activeOrdersHolder"));
    theme::setLook(holder_, theme::Look::clear);
    auto *holderLayout = new QVBoxLayout(holder_);
    holderLayout->setContentsMargins(20, 20, 20, 20);
    cardsBox_ = new QWidget(holder_);
    cardsBox_->setObjectName(QStringLiteral("activeOrderCards"));
    // The flow layout belongs to cardsBox_. reload() reaches it through cardsBox_->layout().
    new FlowLayout(kGap, FlowLayout::Rows::left, cardsBox_);
    holderLayout->addWidget(cardsBox_);
    // The stretch keeps the cards at the top. reload() puts the empty-list box at index 0, above
    // cardsBox_.
    holderLayout->addStretch();
    scroll_->setWidget(holder_);
    root->addWidget(scroll_);

    // Changes are not handled at once. Each one only schedules a reload.
    changes_ = DB::tableOrders().listenable();
    connect(changes_.get(), &kevra::BoxListenable::changed, this, &ActiveOrdersTab::scheduleReload);
    // The first list is read straight away, not on the timer, so the tab is filled when it first
    // shows.
    reload();
}

ActiveOrdersTab::~ActiveOrdersTab() = default;

// Only active orders are listed. Takeaway and delivery orders always are, and dine-in orders only
// when held sales are listed and the order has no table id or its table is gone.
bool ActiveOrdersTab::isListed(const TableOrder &order, HeldSales held) {
    if (order.status != TableOrderStatus::active) return false;
    if (order.orderType == OrderType::takeaway || order.orderType == OrderType::delivery) return true;
    // A dine-in order without a table to show it is a held sale: also one whose table is gone.
    return held == HeldSales::listed && (!present(order.tableId) || !TableDB::getTable(*order.tableId));
}

ReadResult<std::vector<TableOrder>> ActiveOrdersTab::activeOrders(HeldSales held) {
    // isListed reads the order's table too: its failure is the list's.
    return readOrError([held] {
        std::vector<TableOrder> listed;
        // valueOrThrow turns a failed read of all the orders into a throw inside readOrError, so
        // the whole list reports that one error.
        for (TableOrder &order : TableOrderDB::getAllOrders().valueOrThrow())
            if (isListed(order, held)) listed.push_back(std::move(order));
        // Same start time: the later id first, so the order does not jump between rebuilds.
        std::stable_sort(listed.begin(), listed.end(), [](const TableOrder &a, const TableOrder &b) {
            // Newest start time first. Two orders started at the same millisecond with ids "a1"
            // and "b2" list "b2" first.
            if (a.startTime != b.startTime) return a.startTime > b.startTime;
            return a.id > b.id;
        });
        return listed;
    });
}

// The controller's result is handed on as a QFuture<void>, so whenDone can check it for failure.
QFuture<void> ActiveOrdersTab::completeOrder(const TableOrder &order) {
    return QFuture<void>(tillora::completeOrder(order.id));
}

void ActiveOrdersTab::scheduleReload() {
    // A reload already queued covers this change too.
    if (reloadPending_) return;
    reloadPending_ = true;
    // One rebuild per turn of the event loop, however many changes arrived.
    QTimer::singleShot(0, this, [this] {
        reloadPending_ = false;
        reload();
    });
}

void ActiveOrdersTab::reload() {
    // Cards leave the layout and are hidden at once, so they vanish now, although their deletion
    // waits for the event loop.
    for (QWidget *card : cards_) {
        cardsBox_->layout()->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    if (emptyBox_) {
        holder_->layout()->removeWidget(emptyBox_);
        emptyBox_->hide();
        emptyBox_->deleteLater();
        emptyBox_ = nullptr;
        empty_ = nullptr;
    }

    ReadResult<std::vector<TableOrder>> read = activeOrders(held_);
    // A failed read leaves orders_ empty with a failure text. It takes the empty branch, and the
    // text is shown in the danger colour instead of "No active orders".
    orders_ = read.ok() ? std::move(*read.value) : std::vector<TableOrder>{};
    const QString failure = read.ok() ? QString() : readFailureText(QStringLiteral("the orders"), read.error);

    if (orders_.empty()) {
        auto *box = new QWidget(holder_);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 60, 0, 0);
        column->addWidget(iconLabel(icons::delivery(theme::textGrey()), 64, box), 0, Qt::AlignHCenter);
        column->addWidget(br(12, box));
        empty_ = text(failure.isEmpty() ? QStringLiteral("No active orders") : failure,
                      {.color = failure.isEmpty() ? theme::textGrey() : theme::danger(), .size = theme::textTitle, .textAlign = Qt::AlignCenter},
                      box);
        empty_->setObjectName(QStringLiteral("noActiveOrders"));
        empty_->setWordWrap(true);
        column->addWidget(empty_);
        // holder_'s layout is the QVBoxLayout made in the constructor. Index 0 puts the box above
        // the empty cardsBox_.
        static_cast<QBoxLayout *>(holder_->layout())->insertWidget(0, box);
        emptyBox_ = box;
        return;
    }
    // Cards follow the sorted orders_, newest first.
    for (const TableOrder &order : orders_) {
        cards_.push_back(buildOrderCard(order));
        cardsBox_->layout()->addWidget(cards_.back());
    }
}

QWidget *ActiveOrdersTab::buildOrderCard(const TableOrder &order) {
    // Each card is a fixed kCardWidth wide, so the flow layout packs as many per row as the window
    // fits.
    auto *card = new QFrame(cardsBox_);
    card->setObjectName(QStringLiteral("orderCard"));
    card->setFixedWidth(kCardWidth);
    theme::setLook(card, theme::Look::card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(8);

    auto *header = new TapFrame(card);
    header->setObjectName(QStringLiteral("orderHeader"));
    header->setStyleSheet(theme::groundSheet(QStringLiteral("orderHeader"), theme::brandWash(), theme::radiusControl));
    auto *headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(10, 8, 10, 8);
    headRow->setSpacing(8);
    headRow->addWidget(iconLabel(counter_icons::receipt(theme::brand()), 20, header));
    QLabel *number = text(QStringLiteral("Order: #") + shortId(order),
                          {.color = theme::brand(), .fontWeight = 700, .size = theme::textLead}, header);
    number->setObjectName(QStringLiteral("orderNumber"));
    number->setAttribute(Qt::WA_TransparentForMouseEvents);
    headRow->addWidget(number, 1);
    QLabel *time = text(timeText(order.startTime, "hh:mm a"), {.color = theme::textGrey(), .size = theme::textCaption}, header);
    time->setAttribute(Qt::WA_TransparentForMouseEvents);
    headRow->addWidget(time);
    // The lambdas capture the order by value, so they stay valid after reload() replaces orders_.
    connect(header, &TapFrame::tapped, this, [this, order] { showOrderDetails(order); });
    column->addWidget(header);

    auto *who = new QHBoxLayout;
    who->setSpacing(8);
    who->addWidget(iconLabel(icons::person(theme::textGrey()), 18, card));
    QLabel *name = text(present(order.customerName) ? *order.customerName : QStringLiteral("Walk-in"),
                        {.color = theme::textDark(), .fontWeight = 600, .overflow = TextOverflow::ellipsis, .size = theme::textLabel}, card);
    name->setObjectName(QStringLiteral("customerName"));
    who->addWidget(name, 1);
    if (present(order.customerPhone)) {
        who->addWidget(iconLabel(counter_icons::phone(theme::textGrey()), 16, card));
        QLabel *phone = text(*order.customerPhone, {.color = theme::textDark(), .size = theme::textBody}, card);
        phone->setObjectName(QStringLiteral("customerPhone"));
        who->addWidget(phone);
    }
    column->addLayout(who);

    auto *total = new QHBoxLayout;
    total->setSpacing(8);
    total->addWidget(iconLabel(counter_icons::payments(theme::textGrey()), 18, card));
    total->addWidget(text(QStringLiteral("Total: "), {.color = theme::textDark(), .size = theme::textLabel}, card));
    auto *amount = new Currency(order.totalAmount, theme::brand(), theme::textTitle, theme::textLabel, 700, card);
    amount->setObjectName(QStringLiteral("orderTotal"));
    total->addWidget(amount, 1);
    column->addLayout(total);

    auto *rule = new QFrame(card);
    rule->setFixedHeight(1);
    theme::setLook(rule, theme::Look::rule);
    column->addWidget(rule);

    if (order.orderType == OrderType::delivery) {
        column->addWidget(text(QStringLiteral("Delivery Person"), {.color = theme::textGrey(), .size = theme::textCaption}, card));
        // Each delivery card reads its driver from the staff store when it is built.
        const ReadResult<std::optional<AppUser>> read = AppUserDB::find(order.deliveryPersonId);
        // Not "Assign Driver" over a driver who may be set: the button still opens the list, which says why.
        if (!read.ok())
            column->addWidget(text(readFailureText(QStringLiteral("the staff"), read.error),
                                   {.color = theme::failure(), .size = theme::textCaption}, card));
        // A failed read is shown like "no driver": the button reads "Assign Driver", and the red
        // text above tells why.
        const std::optional<AppUser> driver = read.ok() ? *read.value : std::nullopt;
        QPushButton *driverButton =
            driver ? smallButton(driver->username, theme::successLight(), icons::person(theme::onFill()), card)
                   : smallButton(QStringLiteral("Assign Driver"), theme::brand(), counter_icons::personAdd(theme::onFill()), card);
        driverButton->setObjectName(QStringLiteral("driverButton"));
        connect(driverButton, &QPushButton::clicked, this, [this, order] { assignDriver(order); });
        column->addWidget(driverButton);
    } else {
        // Held sales are labelled in the pending colour, and takeaway orders in the brand colour.
        QLabel *kind = text(isHeld(order) ? QStringLiteral("Held Sale") : QStringLiteral("Takeaway Order"),
                            {.color = isHeld(order) ? theme::pending() : theme::brand(), .fontWeight = 600, .size = theme::textBody}, card);
        kind->setObjectName(QStringLiteral("orderKind"));
        column->addWidget(kind);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    QPushButton *load = smallButton(QStringLiteral("Load Order"), theme::pending(), counter_icons::cart(theme::onFill()), card);
    load->setObjectName(QStringLiteral("loadButton"));
    connect(load, &QPushButton::clicked, this, [this, order] { loadIntoCounter(order); });
    // A held sale has only this button, so it takes the whole row. Otherwise it keeps its width
    // and the complete button stretches.
    actions->addWidget(load, isHeld(order) ? 1 : 0);
    if (!isHeld(order)) {
        // A held sale is paid at the counter; completing it here would book it as a delivery.
        QPushButton *done = smallButton(order.orderType == OrderType::delivery ? QStringLiteral("Mark as Delivered")
                                                                              : QStringLiteral("Mark as Done"),
                                        theme::success(), icons::check(), card);
        done->setObjectName(QStringLiteral("completeButton"));
        // Delivery and takeaway orders both complete through markAsDelivered. Only the label
        // differs.
        connect(done, &QPushButton::clicked, this, [this, order] { markAsDelivered(order); });
        actions->addWidget(done, 1);
    }
    column->addLayout(actions);
    return card;
}

void ActiveOrdersTab::loadIntoCounter(const TableOrder &order) {
    // The copy is taken before the dialog is closed, so loading never reads through a reference
    // once the dialog this tab may sit in is gone.
    const TableOrder copy = order;
    // enclosingDialog is null when the tab is not inside a dialog, and then nothing is closed.
    if (OverlayDialog *dialog = enclosingDialog(this)) dialog->accept();
    if (!loadOrderIntoCounter(copy)) showFailure(QStringLiteral("The counter is not available"));
}

OverlayDialog *ActiveOrdersTab::showOrderDetails(const TableOrder &order) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("orderDetails"));
    body->setFixedWidth(500);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);
    // The dialog is made before its contents so the close button can connect to it.
    auto *dialog = new OverlayDialog(body, true);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title(QStringLiteral("Order #") + shortId(order), {.color = theme::brand(), .size = theme::textDisplay}, body));
    titles->addWidget(text(timeText(order.startTime, "MMM d, yyyy hh:mm a"), {.color = theme::textGrey(), .size = theme::textCaption}, body));
    head->addLayout(titles, 1);
    QPushButton *close = closeIconButton(body);
    QObject::connect(close, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(br(14, body));

    // The customer section shows only when a name or a phone is present. When both are, a 16-pixel
    // spacer separates them.
    if (present(order.customerName) || present(order.customerPhone)) {
        column->addWidget(text(QStringLiteral("Customer Details"), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLabel}, body));
        column->addWidget(br(6, body));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        if (present(order.customerName)) {
            row->addLayout(iconRow(icons::person(theme::textGrey()),
                                   text(*order.customerName, {.color = theme::textDark(), .size = theme::textBody}, body)));
            row->addWidget(brw(16, body));
        }
        if (present(order.customerPhone))
            row->addLayout(iconRow(counter_icons::phone(theme::textGrey()),
                                   text(*order.customerPhone, {.color = theme::textDark(), .size = theme::textBody}, body)));
        row->addStretch();
        column->addLayout(row);
        column->addWidget(br(14, body));
    }

    column->addWidget(text(QStringLiteral("Items Ordered"), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLabel}, body));
    column->addWidget(br(6, body));
    auto *lines = new QWidget;
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 6, 0);
    linesColumn->setSpacing(0);
    // A rule goes before every line except the first, so there are rules only between lines.
    for (size_t i = 0; i < order.items.size(); ++i) {
        const BillItemModel &line = order.items[i];
        if (i > 0) {
            auto *rule = new QFrame(lines);
            rule->setFixedHeight(1);
            theme::setLook(rule, theme::Look::rule);
            linesColumn->addWidget(rule);
        }
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(10);
        QLabel *badge = text(formatNumberToFixed(line.quantity).toString() + QStringLiteral("x"),
                             {.color = theme::brand(), .fontWeight = 700, .size = theme::textCaption, .textAlign = Qt::AlignCenter}, lines);
        badge->setObjectName(QStringLiteral("quantityBadge"));
        badge->setMinimumWidth(40);
        badge->setStyleSheet(badge->styleSheet() + theme::sheet(QStringLiteral(" background: @brandChosen; border-radius: @radiusTag; padding: 3px 6px;")));
        row->addWidget(badge, 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(text(line.name, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textBody}, lines));
        // The discount note shows only when the discount actually lowers the line below its
        // subtotal.
        if (line.totalAfterDiscount() < line.subtotal())
            names->addWidget(text(QStringLiteral("Discount: ") + plainNumberText(line.discount), {.color = theme::danger(), .size = theme::textSmall}, lines));
        row->addLayout(names, 1);
        // The line's amount includes its tax: 90 after discount, a unit tax of 5 and a quantity of
        // 2 show 100.
        row->addWidget(new Currency(line.totalAfterDiscount() + line.unitTax * line.quantity, theme::textDark(), theme::textBody, theme::textCaption, 600, lines),
                       0, Qt::AlignTop);
        linesColumn->addLayout(row);
    }
    linesColumn->addStretch();
    auto *scroll = scrollArea(body, {.horizontalBar = false});
    scroll->setWidget(lines);
    seeThrough(scroll);
    // The list is as tall as its content up to 300 pixels. Three lines needing 150 show at 150,
    // and a longer list stops at 300 and scrolls.
    scroll->setMaximumHeight(300);
    scroll->setMinimumHeight(std::min(300, lines->sizeHint().height()));
    column->addWidget(scroll);
    column->addWidget(br(10, body));

    // The discount row shows only for a positive order discount.
    if (order.discountAmount > 0) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(QStringLiteral("Discount"), {.color = theme::danger(), .size = theme::textLabel}, body));
        row->addStretch();
        row->addWidget(text(QStringLiteral("-"), {.color = theme::danger(), .fontWeight = 600, .size = theme::textLabel}, body));
        row->addWidget(new Currency(order.discountAmount, theme::danger(), theme::textLabel, theme::textBody, 600, body), 0, Qt::AlignRight);
        column->addLayout(row);
        column->addWidget(br(6, body));
    }
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(text(QStringLiteral("Total Amount"), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textTitle}, body));
    totalRow->addStretch();
    // Aligned, or the amount widens into the stretch and stands in the middle.
    totalRow->addWidget(new Currency(order.totalAmount, theme::brand(), theme::textHeading, theme::textTitle, 700, body), 0, Qt::AlignRight);
    column->addLayout(totalRow);

    // open() returns at once. The dialog is returned so callers can reach it.
    dialog->open();
    return dialog;
}

OverlayDialog *ActiveOrdersTab::assignDriver(const TableOrder &order) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("assignDriver"));
    body->setFixedWidth(400);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);
    // The driver list goes in one of three states: the read failure, "No available drivers
    // found.", or a scrolling list of rows.
    auto *dialog = new OverlayDialog(body, true);
    column->addWidget(title(QStringLiteral("Assign Driver"), {.color = theme::brand(), .size = theme::textDisplay}, body));
    column->addWidget(br(14, body));

    const ReadResult<std::vector<AppUser>> read = AppUserDB::getDeliveryPersons();
    const std::vector<AppUser> drivers = read.ok() ? *read.value : std::vector<AppUser>{};
    auto *area = new QWidget(body);
    // The fixed height keeps the dialog the same size in all three states.
    area->setFixedHeight(300);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    if (!read.ok()) {
        auto *failure = new LoadStateView(area);
        failure->showReadFailure(QStringLiteral("the staff"), read.error, /*log=*/true);
        areaLayout->addWidget(failure);
    } else if (drivers.empty()) {
        areaLayout->addWidget(text(QStringLiteral("No available drivers found."),
                                   {.color = theme::textGrey(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, area));
    } else {
        auto *scroll = scrollArea(area, {.horizontalBar = false});
        auto *list = new QWidget;
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 4, 0);
        listLayout->setSpacing(8);
        // One flag for every row in the dialog: while one assignment is being stored, taps on any
        // row are ignored. It is cleared when the write ends, however it ends.
        auto busy = std::make_shared<bool>(false);
        QPointer<OverlayDialog> guard(dialog);
        for (const AppUser &driver : drivers) {
            // The order's current driver is outlined in the success colour with a check mark, and
            // other rows get the plain border.
            const bool current = order.deliveryPersonId && *order.deliveryPersonId == driver.id;
            auto *row = new TapFrame(list);
            row->setObjectName(QStringLiteral("driverRow"));
            row->setProperty("current", current);
            // %1 takes the border width. The two-argument arg fills the lowest markers left, %2
            // with the border colour and %3 with the background. The last arg fills %4 with the
            // radius.
            row->setStyleSheet(QStringLiteral("#driverRow { border: %1px solid %2; border-radius: %4px; background: %3; }")
                                   .arg(current ? 2 : 1)
                                   .arg(current ? theme::css(theme::success()) : theme::css(theme::border()),
                                        current ? theme::css(theme::rowCurrent()) : theme::css(theme::surface()))
                                   .arg(theme::radiusCard));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(12, 8, 12, 8);
            rowLayout->setSpacing(12);
            rowLayout->addWidget(avatarLabel(36, current ? theme::success() : theme::keyFill(), current ? theme::onFill() : theme::textGrey(), row));
            QLabel *name = text(driver.username, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, row);
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            rowLayout->addWidget(name, 1);
            if (current) rowLayout->addWidget(iconLabel(icons::checkCircle(theme::success()), 22, row));
            // The ids are copied so the tap handler keeps no reference into the order or the
            // driver list.
            const QString orderId = order.id;
            const QString driverId = driver.id;
            QObject::connect(row, &TapFrame::tapped, dialog, [guard, busy, orderId, driverId] {
                if (*busy) return;
                *busy = true;
                whenDone(guard.data(), tillora::assignDriver(orderId, driverId),
                         [guard, busy](QFuture<void> done) {
                             *busy = false;
                             // A failed write keeps the dialog open, with the message, for another
                             // choice.
                             if (const auto error = notStoredFailure(done, QStringLiteral("the driver was not assigned"),
                                                                     QStringLiteral("choose the driver again"))) {
                                 showFailure(*error);
                                 return;
                             }
                             // Only a stored assignment closes the dialog and shows the success
                             // notice.
                             guard->accept();
                             showSuccess(QStringLiteral("Driver Assigned Successfully"));
                         });
            });
            listLayout->addWidget(row);
        }
        listLayout->addStretch();
        scroll->setWidget(list);
        seeThrough(scroll);
        areaLayout->addWidget(scroll);
    }
    column->addWidget(area);
    column->addWidget(br(12, body));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Cancel closes the dialog without any write. An assignment already under way is not stopped.
    QPushButton *cancel = textButton(QStringLiteral("Cancel"), theme::textDark(), body);
    scannerSafe(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    dialog->open();
    return dialog;
}

OverlayDialog *ActiveOrdersTab::markAsDelivered(const TableOrder &order) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(text(QStringLiteral("Order #") + shortId(order),
                           {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLead, .textAlign = Qt::AlignCenter}, content));
    QLabel *question = text(QStringLiteral("Are you sure you want to mark this order as delivered?"),
                            {.color = theme::textDark(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, content);
    question->setWordWrap(true);
    column->addWidget(question);
    // The callback runs on each press of "Confirm".
    OverlayDialog *dialog = showActionDialog(content, QStringLiteral("Confirm Delivery"), [order](OverlayDialog &d) {
        // One bill per order: "Confirm" stays disabled until the outcome is known.
        QPushButton *confirm = d.findChild<QPushButton *>(QStringLiteral("confirmButton"));
        // A press while "Confirm" is disabled belongs to a write still under way and is ignored.
        if (confirm && !confirm->isEnabled()) return;
        if (confirm) confirm->setEnabled(false);
        whenDone(&d, completeOrder(order), [&d, confirm](QFuture<void> done) {
            // An order that is no longer active closes the dialog with a notice, not an error,
            // because there is nothing left to retry.
            if (failedAsNoLongerActive(done)) {
                d.reject();
                showNotice(OrderNoLongerActive().what());
                return;
            }
            if (const auto error = notStoredFailure(done, QStringLiteral("the sale was not stored"), QStringLiteral("press Confirm again"))) {
                // Only a failed store enables "Confirm" again, so the user can press it once more.
                if (confirm) confirm->setEnabled(true);
                showFailure(*error);
                return;
            }
            // The dialog is closed only after the sale is stored.
            d.accept();
            showSuccess(QStringLiteral("Order marked as Delivered & Sale Created"));
        });
    });
    // Every button the action dialog holds gets the same scannerSafe treatment as the tab's other
    // dialog buttons.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) scannerSafe(b);
    return dialog;
}

} // namespace tillora

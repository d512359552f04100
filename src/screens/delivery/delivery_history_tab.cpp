/*
 * Shows the delivery orders started on one day as a panel of figures above a grid of cards, each
 * with a strip that switches the order's settlement. The constructor builds the date header and
 * the scroll area, subscribes to the table-orders box and calls reload once. Each box change goes
 * through scheduleReload, which folds a burst of changes into one reload on the next turn of the
 * event loop. reload reads the day through ordersOfDay and replaces the scroll area's whole body,
 * keeping orders_ and cards_ in step for the accessors. toggleSettled itself rebuilds nothing; the
 * cards change only when a box change or a new day arrives.
 */
#include "screens/delivery/delivery_history_tab.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/currency.h"
#include "components/common/date_picker.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "controllers/order_lifecycle.h"
#include "db/app_user_db.h"
#include "db/dbs.h"
#include "db/table_order_db.h"
#include "kevra/box/box_listenable.h"
#include "screens/delivery/delivery_icons.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Fixed width of every history card; the driver line's wrapped failure message also measures its
// height against it.
constexpr int kCardWidth = 300;

// A stored start time outside the calendar shows no time; the card still shows the order.
QString patternText(const QDateTime &time, const char *pattern) {
    return time.isValid() ? formatPattern(time, QString::fromLatin1(pattern)) : QString();
}

} // namespace

// Counts every order passed, whatever its status; total adds all amounts and settled only those
// with isSettled, so pending() is the unsettled rest. Example: orders of 10 (settled) and 5 (not)
// give orders 2, total 15, settled 10, pending 5.
DeliveryDayFigures DeliveryDayFigures::of(const std::vector<TableOrder> &orders) {
    DeliveryDayFigures f;
    for (const TableOrder &order : orders) {
        ++f.orders;
        f.total += order.totalAmount;
        if (order.isSettled) f.settled += order.totalAmount;
    }
    return f;
}

// Reads every stored order and keeps only delivery orders whose start time, read as local time,
// falls on day; a failed read is returned as it came, error included.
ReadResult<std::vector<TableOrder>> DeliveryHistoryTab::ordersOfDay(const QDate &day) {
    ReadResult<std::vector<TableOrder>> read = TableOrderDB::getAllOrders();
    if (!read.ok()) return read;
    std::vector<TableOrder> listed;
    // Orders are moved out, since the read vector is dropped afterwards.
    for (TableOrder &order : *read.value) {
        if (order.orderType != OrderType::delivery) continue;
        if (QDateTime::fromMSecsSinceEpoch(order.startTime).date() != day) continue;
        listed.push_back(std::move(order));
    }
    // Newest start time first; equal start times fall back to the ids compared as text,
    // descending, so ties do not depend on the store's order.
    std::stable_sort(listed.begin(), listed.end(), [](const TableOrder &a, const TableOrder &b) {
        if (a.startTime != b.startTime) return a.startTime > b.startTime;
        return a.id > b.id;
    });
    return {std::move(listed), {}};
}

// selected_ starts at the current clock time; reload and the picker use only its date.
DeliveryHistoryTab::DeliveryHistoryTab(QWidget *parent) : QWidget(parent), selected_(Clock::now()) {
    setObjectName(QStringLiteral("deliveryHistoryTab"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 16, 0, 0);
    root->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(delivery_icons::calendar(theme::brand()), 22, this));
    dateLabel_ = text(QString(), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textTitle}, this);
    dateLabel_->setObjectName(QStringLiteral("historyDate"));
    header->addWidget(dateLabel_, 1);
    changeDate_ = fillButton(QStringLiteral("Change Date"), theme::brand(), delivery_icons::calendar(theme::onFill()), this);
    changeDate_->setObjectName(QStringLiteral("changeDateButton"));
    changeDate_->setMinimumHeight(38);
    scannerSafe(changeDate_);
    connect(changeDate_, &QPushButton::clicked, this, &DeliveryHistoryTab::changeDate);
    header->addWidget(changeDate_);
    root->addLayout(header);

    scroll_ = scrollArea(this, {.horizontalBar = false, .transparent = true});
    root->addWidget(scroll_, 1);

    // Holding the listenable in changes_ keeps the subscription for the tab's lifetime, and using
    // this as the connection's context ends it with the widget.
    changes_ = DB::tableOrders().listenable();
    connect(changes_.get(), &kevra::BoxListenable::changed, this, &DeliveryHistoryTab::scheduleReload);
    // Fills the view once before any box change arrives.
    reload();
}

DeliveryHistoryTab::~DeliveryHistoryTab() = default;

void DeliveryHistoryTab::setSelectedDay(const QDateTime &day) {
    selected_ = day;
    reload();
}

void DeliveryHistoryTab::changeDate() {
    // The picker ends at today's date and opens on the selected day.
    const QDate last = Clock::now().date();
    whenDone(this, openDatePicker(this, {.first = QDate(2023, 1, 1), .initial = selected_.date(), .last = last}),
             [this](QFuture<std::optional<QDate>> picked) {
                 // No result or an empty optional means the picker closed without a choice, and
                 // the day stays; a chosen date becomes midnight of that day.
                 if (picked.resultCount() == 0 || !picked.result()) return;
                 setSelectedDay(QDateTime(*picked.result(), QTime(0, 0)));
             });
}

void DeliveryHistoryTab::toggleSettled(const TableOrder &order) {
    // The new value is the opposite of the copy the card was built with, so a card flips from what
    // it showed.
    const bool settled = !order.isSettled;
    whenDone(this, setOrderSettled(order.id, settled),
             [settled](QFuture<void> done) {
                 // On a store failure the message is shown and nothing else happens; success is
                 // announced only when an order becomes settled, not when it is reopened.
                 if (const auto error = notStoredFailure(done, QStringLiteral("the settlement was not stored"),
                                                         QStringLiteral("mark it again"))) {
                     showFailure(*error);
                     return;
                 }
                 if (settled) showSuccess(QStringLiteral("Payment Settled"));
             });
}

void DeliveryHistoryTab::scheduleReload() {
    // While a rebuild is queued, further changes are ignored; reloadPending_ is cleared before
    // reload, so a change made during it queues another.
    if (reloadPending_) return;
    reloadPending_ = true;
    // One rebuild per turn of the event loop, however many changes arrived.
    QTimer::singleShot(0, this, [this] {
        reloadPending_ = false;
        reload();
    });
}

// Builds one figure, a caption over a bold value. The label is also kept as a dynamic property and
// the value label is named statValue, which is how statValue finds it again; an invalid color
// falls back to dark text.
QWidget *DeliveryHistoryTab::buildStat(const QString &label, const QString &value, const QColor &color, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("historyStat"));
    box->setProperty("label", label);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text(label, {.color = theme::textGrey(), .size = theme::textCaption, .textAlign = Qt::AlignCenter}, box));
    QLabel *shown = text(value, {.color = color.isValid() ? color : theme::textDark(), .fontWeight = 700, .size = theme::textHeading,
                                 .textAlign = Qt::AlignCenter},
                         box);
    shown->setObjectName(QStringLiteral("statValue"));
    column->addWidget(shown);
    return box;
}

// Searches every descendant named historyStat for a matching label property; an unknown label, or
// a day with no panel after an empty or failed read, gives an empty string.
QString DeliveryHistoryTab::statValue(const QString &label) const {
    for (QWidget *stat : findChildren<QWidget *>(QStringLiteral("historyStat")))
        if (stat->property("label").toString() == label)
            if (auto *value = stat->findChild<QLabel *>(QStringLiteral("statValue"))) return value->text();
    return {};
}

// Top to bottom: short id with start time, driver, amount, then a tappable settlement strip.
QWidget *DeliveryHistoryTab::buildHistoryCard(const TableOrder &order, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("historyCard"));
    card->setFixedWidth(kCardWidth);
    theme::setLook(card, theme::Look::card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 0, 16, 0);
    // The last four characters of the id; a shorter id is shown whole.
    head->addWidget(text(QStringLiteral("#") + order.id.right(4), {.color = theme::brand(), .fontWeight = 700, .size = theme::textLead}, card));
    head->addStretch();
    head->addWidget(text(patternText(QDateTime::fromMSecsSinceEpoch(order.startTime), "hh:mm a"),
                         {.color = theme::textGrey(), .size = theme::textCaption}, card));
    column->addLayout(head);

    // An unreadable staff list is said on the card, not shown as no driver; the order can still be settled.
    const ReadResult<std::optional<AppUser>> read = AppUserDB::find(order.deliveryPersonId);
    // A failed read and a missing user both leave driver empty; read.ok() tells them apart below.
    const std::optional<AppUser> driver = read.ok() ? *read.value : std::nullopt;
    auto *who = new QHBoxLayout;
    who->setContentsMargins(16, 0, 16, 0);
    who->setSpacing(8);
    who->addWidget(iconLabel(icons::person(theme::textGrey()), 18, card));
    // Three cases: the read failed (red message), the driver was found (their name), or no user
    // matches (red "No Driver").
    QLabel *name = !read.ok() ? text(readFailureText(QStringLiteral("the staff"), read.error),
                                     {.color = theme::danger(), .fontWeight = 600, .size = theme::textCaption}, card)
                   : driver   ? text(driver->username, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, card)
                              : text(QStringLiteral("No Driver"), {.color = theme::danger(), .fontWeight = 600, .size = theme::textLabel}, card);
    name->setWordWrap(!read.ok());
    // A wrapped message takes the lines it needs at the card's width: its size hint alone guesses two.
    if (!read.ok()) name->setMinimumHeight(name->heightForWidth(kCardWidth - 2 * 16 - 18 - 8));
    name->setObjectName(QStringLiteral("historyDriver"));
    who->addWidget(name, 1);
    column->addLayout(who);

    auto *amount = new QHBoxLayout;
    amount->setContentsMargins(16, 0, 16, 0);
    amount->setSpacing(8);
    amount->addWidget(text(QStringLiteral("Amount:"), {.color = theme::textGrey(), .size = theme::textBody}, card));
    amount->addWidget(new Currency(order.totalAmount, theme::textDark(), theme::textLead, theme::textBody, 700, card), 1);
    column->addLayout(amount);

    auto *strip = new TapFrame(card);
    strip->setObjectName(QStringLiteral("settleStrip"));
    // Green-style fill once settled, the pending color otherwise; the icon and text below follow
    // the same flag.
    const QColor fill = order.isSettled ? theme::success() : theme::pending();
    // The card's lower corners, inside its 1px edge.
    strip->setStyleSheet(QStringLiteral("#settleStrip { background: %1; border-bottom-left-radius: %2px;"
                                        " border-bottom-right-radius: %2px; }")
                             .arg(theme::css(fill))
                             .arg(theme::radiusCard - 1));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(12, 8, 12, 8);
    stripRow->addStretch();
    stripRow->addWidget(iconLabel(order.isSettled ? icons::checkCircle(theme::onFill()) : delivery_icons::pending(theme::onFill()), 16, strip));
    QLabel *state = text(order.isSettled ? QStringLiteral("Settled") : QStringLiteral("Pending Settle"),
                         {.color = theme::onFill(), .fontWeight = 700, .size = theme::textBody}, strip);
    state->setObjectName(QStringLiteral("settleState"));
    // Clicks on the text pass through to the strip, so tapping the words still toggles.
    state->setAttribute(Qt::WA_TransparentForMouseEvents);
    stripRow->addWidget(state);
    stripRow->addStretch();
    // The lambda holds its own copy of the order, so a tap acts on the state the card was built
    // with; a reload replaces the card and its copy.
    connect(strip, &TapFrame::tapped, this, [this, order] { toggleSettled(order); });
    column->addWidget(strip);
    return card;
}

// Rebuilds everything: date text, then a fresh body replacing the old one, which is deleted
// through the event loop rather than at once, so a widget still handling a signal is not freed
// under it.
void DeliveryHistoryTab::reload() {
    dateLabel_->setText(patternText(selected_, "EEEE, MMM d, y"));
    // cards_ and state_ point into the old body, so they are cleared before it goes.
    cards_.clear();
    state_ = nullptr;
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("historyBody"));
    theme::setLook(body, theme::Look::clear);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    const QDate day = selected_.date();
    ReadResult<std::vector<TableOrder>> read = ordersOfDay(day);
    // On a failed read orders_ is emptied, so shownOrders never keeps an earlier day's list.
    orders_ = read.ok() ? std::move(*read.value) : std::vector<TableOrder>{};
    // A failed read and an empty day both show a LoadStateView instead of figures and cards; only
    // then is state_ non-null.
    if (!read.ok() || orders_.empty()) {
        state_ = new LoadStateView(body);
        if (!read.ok()) state_->showReadFailure(QStringLiteral("the orders"), read.error);
        else state_->showEmpty(QStringLiteral("No delivery history for this date"), delivery_icons::history(theme::textGrey()));
        column->addWidget(state_);
        column->addStretch();
        scroll_->setWidget(body);
        return;
    }

    // Figures come from the same list the cards show, so they match the grid.
    const DeliveryDayFigures f = DeliveryDayFigures::of(orders_);
    auto *panel = new QFrame(body);
    panel->setObjectName(QStringLiteral("historyStats"));
    panel->setStyleSheet(theme::groundSheet(QStringLiteral("historyStats"), theme::brandWash(), theme::radiusCard));
    auto *stats = new QHBoxLayout(panel);
    stats->setContentsMargins(16, 14, 16, 14);
    stats->addWidget(buildStat(QStringLiteral("Total Orders"), QString::number(f.orders), {}, panel), 1);
    stats->addWidget(buildStat(QStringLiteral("Total Amount"), toFixed(f.total, 2), {}, panel), 1);
    stats->addWidget(buildStat(QStringLiteral("Settled"), toFixed(f.settled, 2), theme::success(), panel), 1);
    stats->addWidget(buildStat(QStringLiteral("Pending"), toFixed(f.pending(), 2), theme::danger(), panel), 1);
    column->addWidget(panel);

    auto *grid = new QWidget(body);
    auto *flow = new FlowLayout(16, FlowLayout::Rows::left, grid);
    // cards_ is filled in orders_ order, so card(i) belongs to shownOrders()[i].
    for (const TableOrder &order : orders_) {
        QWidget *card = buildHistoryCard(order, grid);
        flow->addWidget(card);
        cards_.push_back(card);
    }
    column->addWidget(grid);
    column->addStretch();
    // The scroll area takes ownership of the new body.
    scroll_->setWidget(body);
}

} // namespace tillora

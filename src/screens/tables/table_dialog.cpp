/*
 * Builds the dialog shown for a tapped table. TableDialog reads each active order id from
 * TableOrderDB while it is being constructed and lists one OrderTile per id. It offers New Order,
 * plus either Mark Available or Reserve Table depending on the status. Any action that leaves the
 * dialog first accepts the OverlayDialog found up the parent chain and then calls the caller's
 * TableDialogActions with values copied beforehand. Closing an order opens a second, confirming
 * dialog. Its asynchronous result closes both dialogs when the order was closed or is no longer
 * active, and keeps both open with a failure message in every other case.
 */
#include "screens/tables/table_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "controllers/sale_operations.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "screens/tables/form_dialog.h"
#include "screens/tables/table_forms.h"
#include "screens/tables/table_icons.h"
#include "utils/formatting.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// A round 36 button with only an icon. Its hover fill is the tint at alpha 30, and autoDefault is
// off so that it never becomes a default button.
QPushButton *iconButton(const QIcon &icon, const QColor &tint, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(icon, QString(), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(20, 20));
    button->setAutoDefault(false);
    QColor hover = tint;
    hover.setAlpha(30);
    button->setStyleSheet(theme::bareButtonSheet(theme::pill(36), hover));
    return button;
}

// Walks up the parents to the nearest OverlayDialog. It returns null when the widget is not inside
// one, and closeDialog then does nothing.
OverlayDialog *dialogHolding(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) return dialog;
    return nullptr;
}

} // namespace

OrderTile::OrderTile(const QString &orderId, const std::optional<TableOrder> &order, QWidget *parent)
    : QWidget(parent), orderId_(orderId), order_(order) {
    setObjectName(QStringLiteral("orderTile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::groundSheet(QStringLiteral("orderTile"), theme::panelGround(), theme::radiusControl));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(table_icons::receipt(theme::brand()).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    id_ = text(idText(), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textBody}, this);
    id_->setObjectName(QStringLiteral("orderIdText"));
    head->addWidget(id_);
    status_ = text(statusText(), {.color = theme::textGrey(), .fontWeight = 700, .size = theme::textTiny}, this);
    status_->setObjectName(QStringLiteral("orderStatusText"));
    head->addWidget(status_);
    head->addStretch(1);
    texts->addLayout(head);
    // Line chips appear only for a stored order that has lines; a missing or unreadable record
    // shows just the id and the NULL status.
    if (order_ && !order_->items.empty()) {
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(6, FlowLayout::Rows::left, chips);
        for (const BillItemModel &line : order_->items) {
            // The quantity as formatNumberToFixed renders it, then "x " and the item name. The
            // same strings are kept in lines_ and returned by lineTexts.
            const QString content = formatNumberToFixed(line.quantity).toString() + QStringLiteral("x ") + line.name;
            lines_ << content;
            QLabel *chip = text(content, {.color = theme::textDark(), .size = theme::textSmall}, chips);
            chip->setObjectName(QStringLiteral("lineChip"));
            chip->setStyleSheet(theme::tagSheet(theme::textDark(), theme::quietFill(), theme::radiusTag, QStringLiteral("3px 8px")));
            flow->addWidget(chip);
        }
        texts->addWidget(chips);
    }
    row->addLayout(texts, 1);
    close_ = iconButton(icons::close(theme::failure()), theme::failure(), QStringLiteral("closeOrderButton"),
                        this);
    close_->setToolTip(QStringLiteral("Close Order"));
    row->addWidget(close_, 0, Qt::AlignVCenter);
    open_ = iconButton(table_icons::arrowForward(theme::brand()), theme::brand(), QStringLiteral("openOrderButton"), this);
    row->addWidget(open_, 0, Qt::AlignVCenter);
}

// Shows only the last six characters of the id; QString::right returns a shorter id whole.
QString OrderTile::idText() const { return QStringLiteral("Order ID: ") + orderId_.right(6); }

QString OrderTile::statusText() const {
    // "NULL" marks an id whose record is missing or could not be read.
    return order_ ? valueName(order_->status).toUpper() : QStringLiteral("NULL");
}

QStringList OrderTile::lineTexts() const { return lines_; }

TableDialog::TableDialog(const RestaurantTable &table, TableDialogActions actions, QWidget *parent)
    : QWidget(parent), table_(table), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("tableDialog"));
    setFixedWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 22);
    column->setSpacing(0);
    QLabel *name = text(table.name, {.color = theme::onFill(), .fontFamily = theme::displayFamily(), .fontWeight = 700, .size = theme::textHeading},
                        this);
    name->setObjectName(QStringLiteral("tableNameChip"));
    name->setStyleSheet(theme::sheet(QStringLiteral("QLabel { color: @onFill; background: %1; border-radius: @radiusCard; padding: 4px 22px; }"))
                            .arg(theme::css(theme::brand())));
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(br(16, this));

    if (!table.activeOrderIds.isEmpty()) {
        QLabel *heading = text(QStringLiteral("Active Orders:"), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textBody}, this);
        heading->setObjectName(QStringLiteral("activeOrdersHeading"));
        column->addWidget(heading);
        column->addWidget(br(8, this));
        auto *scroll = scrollArea(this);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (const QString &id : table.activeOrderIds) {
            // An order that cannot be read is shown like a missing one; the table keeps its id.
            const ReadResult<std::optional<TableOrder>> read = readOrError([&] { return TableOrderDB::getOrder(id); });
            // A failed read gives the tile no order, so it behaves exactly like a missing record:
            // no chips, no arrow, and the "no longer stored" text when closing.
            auto *tile = new OrderTile(id, read.ok() ? *read.value : std::nullopt, list);
            // No arrow where it could open nothing: a screen without a counter, or a record gone.
            tile->openButton()->setVisible(tile->order() && actions_.openOrder);
            // The order and the callback are copied before closeDialog, so opening the order reads
            // nothing from this widget after the dialog has been accepted. The check is repeated
            // here even though the button is hidden in the same cases.
            connect(tile->openButton(), &QPushButton::clicked, this, [this, tile] {
                if (!tile->order() || !actions_.openOrder) return;
                const TableOrder order = *tile->order();
                auto open = actions_.openOrder;
                closeDialog();
                open(order);
            });
            // Only opens the confirmation; the order is closed by that dialog's Close Order
            // action.
            connect(tile->closeButton(), &QPushButton::clicked, this, [this, tile] { confirmClose(tile); });
            rows->addWidget(tile);
            tiles_.emplace_back(tile);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->setMaximumHeight(200);
        // The list scrolls beyond 200. Its minimum is its natural height, up to 200, so a short
        // list takes only the room it needs and a long one shows 200.
        scroll->setMinimumHeight(std::min(200, list->sizeHint().height()));
        column->addWidget(scroll);
    } else {
        column->addWidget(br(14, this));
        QLabel *none = text(QStringLiteral("No active orders"), {.color = theme::textGrey(), .size = theme::textLabel, .textAlign = Qt::AlignCenter},
                            this);
        none->setObjectName(QStringLiteral("noActiveOrders"));
        column->addWidget(none);
        column->addWidget(br(14, this));
    }
    column->addWidget(br(18, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // Same pattern as the open arrow: the callback and the table are copied, the dialog closes,
    // and then the copy runs. A missing newOrder callback just closes the dialog.
    newOrder_ = primaryButton(icons::plus(theme::onFill()), QStringLiteral("New Order"), [this] {
        auto start = actions_.newOrder;
        const RestaurantTable tapped = table_;
        closeDialog();
        if (start) start(tapped);
    }, {}, this);
    newOrder_->setObjectName(QStringLiteral("newOrderButton"));
    buttons->addWidget(newOrder_);
    // A table that still has open orders keeps its status. Because this needs a status other than
    // available and the next button needs available, at most one of the two buttons appears.
    if (table.status != TableStatus::available && table.activeOrderIds.isEmpty()) {
        markAvailable_ = primaryButton(icons::check(theme::onFill()), QStringLiteral("Mark Available"),
                                       [this] { setStatus(TableStatus::available); },
                                       {.backgroundColor = theme::tableStatusInk(TableStatus::available)}, this);
        markAvailable_->setObjectName(QStringLiteral("markAvailableButton"));
        buttons->addWidget(markAvailable_);
    }
    if (table.status == TableStatus::available) {
        reserve_ = primaryButton(table_icons::seat(theme::onFill()), QStringLiteral("Reserve Table"),
                                 [this] { setStatus(TableStatus::reserved); },
                                 {.backgroundColor = theme::accentBlueDark()}, this);
        reserve_->setObjectName(QStringLiteral("reserveButton"));
        buttons->addWidget(reserve_);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QList<OrderTile *> TableDialog::tiles() const {
    QList<OrderTile *> out;
    // Tiles already deleted are skipped; their QPointer has turned null.
    for (const QPointer<OrderTile> &tile : tiles_)
        if (tile) out << tile;
    return out;
}

void TableDialog::closeDialog() {
    if (OverlayDialog *dialog = dialogHolding(this)) dialog->accept();
}

void TableDialog::setStatus(TableStatus status) {
    // The dialog closes whether or not the update succeeded. A failure is passed to reportFailure
    // with this message.
    reportFailure(attempt([&] { return TableDB::updateTableStatus(table_.id, status); }),
                  QStringLiteral("Could not change the table"));
    closeDialog();
}

void TableDialog::confirmClose(const OrderTile *tile) {
    // The id, the stored flag and the table id are copied, so the confirmation's handler needs
    // neither the tile nor this widget. The table dialog is held by QPointer because it may be
    // gone before the result arrives.
    const QString orderId = tile->orderId();
    const bool stored = tile->order().has_value();
    const QString tableId = table_.id;
    QPointer<OverlayDialog> tableDialog(dialogHolding(this));
    QWidget *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *warning = text(stored ? QStringLiteral("Are you sure you want to close this order? This action cannot be undone.")
                                  // A listed id without its record: closing only takes it off the table.
                                  : QStringLiteral("This order is no longer stored. Closing it takes it off this table."),
                           {.color = theme::textDark(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, body);
    warning->setWordWrap(true);
    warning->setObjectName(QStringLiteral("dialogText"));
    column->addWidget(warning);
    // Cancel only rejects the confirmation. Close Order is filled in the failure colour, in a
    // 440-wide dialog.
    showFormDialog(
        QStringLiteral("Close Order #") + orderId + QStringLiteral("?"), theme::brand(), body,
        {{QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
         {QStringLiteral("Close Order"),
          [orderId, tableId, tableDialog](OverlayDialog &confirm) {
              // The confirmation is guarded too, since it may have closed before the asynchronous
              // close finishes.
              QPointer<OverlayDialog> confirmation(&confirm);
              onUiThread(closeOrder(tableId, orderId), [confirmation, tableDialog](QFuture<void> done) {
                  // An order that is no longer active counts as done: a notice is shown and both
                  // dialogs close.
                  if (failedAsNoLongerActive(done)) {
                      showNotice(OrderNoLongerActive().what());
                      if (confirmation) confirmation->accept();
                      if (tableDialog) tableDialog->accept();
                      return;
                  }
                  // An empty result means the close succeeded and both dialogs close below. Any
                  // other failure shows the message and leaves both open, so Close Order can be
                  // pressed again.
                  if (const std::optional<QString> error = notStoredFailure(
                          done, QStringLiteral("the order was not closed"), QStringLiteral("press Close Order again"))) {
                      showFailure(*error);
                      return;
                  }
                  if (confirmation) confirmation->accept();
                  if (tableDialog) tableDialog->accept();
              });
          },
          theme::failure(), true}},
        440);
}

OverlayDialog *showTableDialog(const RestaurantTable &table, TableDialogActions actions) {
    // Created without a parent and given to the OverlayDialog as its whole content. The dialog is
    // opened at once and returned.
    auto *content = new TableDialog(table, std::move(actions));
    auto *dialog = new OverlayDialog(content);
    dialog->open();
    return dialog;
}

} // namespace tillora

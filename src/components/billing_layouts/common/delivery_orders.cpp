/*
 * Builds the "Active Orders" overlay and the texts that describe held orders. The dialog sizes
 * itself from the main window and places a header with a title, a summary and Close over a list
 * made by the activeOrdersTab factory found in AppContext. When no factory is registered, an empty
 * stretch fills that space and tab_ stays null. heldOrdersPlace reads the shop kind and then the
 * delivery add-on switch, and turns each failed read into text instead of failing.
 */
#include "components/billing_layouts/common/delivery_orders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout_parts.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"
#include "controllers/screen_factories.h"
#include "configs/shop_kind.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "utils/read_result.h"

namespace tillora {

DeliveryOrdersDialog::DeliveryOrdersDialog(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deliveryOrders"));
    const QWidget *window = AppContext::instance().mainWindow();
    // With no main window the dialog falls back to 1280x800, which gives a fixed 1152x640 (90% of
    // the width, 80% of the height, truncated by int).
    const QSize area = window ? window->size() : QSize(1280, 800);
    setFixedSize(int(area.width() * 0.9), int(area.height() * 0.8));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::groundSheet(QStringLiteral("deliveryOrders"), theme::listGround(), theme::radiusPanel));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("deliveryOrdersHeader"));
    header->setFixedHeight(64);
    header->setStyleSheet(theme::sheet(QStringLiteral("#deliveryOrdersHeader { background: %1; border-top-left-radius: @radiusPanel;"
                                                      " border-top-right-radius: @radiusPanel; }"))
                              .arg(theme::css(theme::brand())));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(icons::delivery(theme::onFill()), 28, header));
    row->addWidget(title(QStringLiteral("Active Orders"), {.color = theme::onFill(), .size = theme::textHeading}, header));
    // The header uses the same activeOrdersSummary text as the buttons that open the dialog.
    QLabel *summary = text(activeOrdersSummary(), {.color = theme::onFill(), .size = theme::textCaption}, header);
    summary->setObjectName(QStringLiteral("activeOrdersSummary"));
    row->addWidget(summary);
    row->addStretch();
    QPushButton *close = fillButton(QStringLiteral("Close"), theme::danger(), icons::close(theme::onFill()), header);
    close->setMinimumHeight(40);
    row->addWidget(close);
    root->addWidget(header);
    // The list belongs to the delivery screens, which register its factory.
    if (const ScreenFactories *factories = AppContext::instance().find<ScreenFactories>();
        factories && factories->activeOrdersTab) {
        // The factory gets this dialog as its parent widget. Its list takes all the height left
        // under the header.
        const ScreenFactories::ActiveOrders orders = factories->activeOrdersTab(this);
        tab_ = orders.tab;
        root->addWidget(orders.widget, 1);
    } else {
        // Without a list, the stretch keeps the header at the top.
        root->addStretch(1);
    }
    connect(close, &QPushButton::clicked, this, [this] {
        if (OverlayDialog *d = enclosingDialog(this)) d->accept();
    });
}

QString activeOrdersSummary() {
    return QStringLiteral("Takeaway and delivery orders, and held sales (the orders of deleted tables among them)");
}

QString heldOrdersPlace() {
    // A setting that cannot be read is said, never guessed: the place then names both buttons.
    const ReadResult<bool> eatery = readOrError(isEatery);
    if (!eatery.ok())
        return QStringLiteral("\"Saved Orders\" or \"Delivery Orders\" at the counter (%1)")
            .arg(readFailureText(QStringLiteral("the shop kind"), eatery.error));
    const QString place = QStringLiteral("\"%1\" at the counter")
                              .arg(*eatery.value ? QStringLiteral("Delivery Orders") : QStringLiteral("Saved Orders"));
    // Reached only when the shop kind was read. An eatery gives "Delivery Orders" and any other
    // shop gives "Saved Orders". For example, an eatery with the add-on off yields "\"Delivery
    // Orders\" at the counter (shown once the Delivery add-on is on)".
    const ReadResult<bool> delivery = readOrError([] { return AddonsDB::isAddonActive(QString::fromLatin1(addon_ids::delivery)); });
    if (!delivery.ok()) return place + QStringLiteral(" (%1)").arg(readFailureText(QStringLiteral("the add-on switches"), delivery.error));
    return *delivery.value ? place : place + QStringLiteral(" (shown once the Delivery add-on is on)");
}

void showDeliveryOrders() {
    // No pointer is returned, so callers cannot close this dialog; only its own Close button does.
    auto *dialog = new OverlayDialog(new DeliveryOrdersDialog, true);
    dialog->open();
}

} // namespace tillora

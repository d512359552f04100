/*
 * Builds the cafeteria action row below the products, with a stretch first so that every button
 * sits at the right. The order is an optional delivery button, then customer, then drawer, then an
 * optional KOT notes button, each a filled CafeteriaActionButton. Both add-on checks run only
 * once, in the constructor, so the set of buttons stays fixed for the life of the bar. After
 * construction, setCustomer is the only method that changes anything, and it touches only the
 * customer button.
 */
#include "components/billing_layouts/cafeteria/cafeteria_action_bar.h"

#include <QHBoxLayout>

#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/addon_switch.h"
#include "components/common/icons.h"
#include "components/common/printing.h"
#include "components/common/theme.h"
#include "constants/addons.h"
#include "db/addons_db.h"

namespace tillora {

namespace {
} // namespace

CafeteriaActionButton::CafeteriaActionButton(const QString &label, const QIcon &icon, std::function<void()> action,
                                             const QColor &background, QWidget *parent)
    : QPushButton(icons::tinted(icon, theme::onFill()), label, parent), background_(background) {
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(22, 22));
    setFont(theme::displayFont(theme::textLabel, 700));
    setMinimumHeight(56);
    setStyleSheet(theme::filledButtonSheet(background, theme::radiusControl, QString::fromLatin1(theme::padWideButton)));
    // An empty std::function is never connected, so such a button clicks to no effect. The lambda
    // holds its own copy of the action, so the call still works after the constructor has
    // returned.
    if (action) connect(this, &QPushButton::clicked, this, [action] { action(); });
}

CafeteriaActionBar::CafeteriaActionBar(std::function<void()> onKotNotes, std::function<void()> onCustomer,
                                       QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(12);
    row->addStretch();
    if (addonShownOrTold(QString::fromLatin1(addon_ids::delivery))) {
        delivery_ = new CafeteriaActionButton(QStringLiteral("Delivery Orders"), icons::delivery(theme::onFill()),
                                              [] { showDeliveryOrders(); }, theme::success());
        // The tooltip is set once here, and nothing in this class updates it afterwards.
        delivery_->setToolTip(activeOrdersSummary());
        row->addWidget(delivery_);
    }
    customer_ = new CafeteriaActionButton(QStringLiteral("Customer"), icons::person(theme::onFill()),
                                          std::move(onCustomer), theme::accentDeepPurple());
    row->addWidget(customer_);
    drawer_ = new CafeteriaActionButton(QStringLiteral("Open Drawer"), cafeteria_icons::drawer(theme::onFill()),
                                        [] { openDrawer(); }, theme::accentCyan());
    row->addWidget(drawer_);
    if (addonShownOrTold(QString::fromLatin1(addon_ids::kot))) {
        kot_ = new CafeteriaActionButton(QStringLiteral("KOT Notes"), cafeteria_icons::notes(theme::onFill()),
                                         std::move(onKotNotes), theme::brand());
        row->addWidget(kot_);
    }
}

void CafeteriaActionBar::setCustomer(const std::optional<CustomerModel> &customer) {
    // With a customer the button turns green and shows the full name. Without one it goes back to
    // purple and "Customer", the same look the constructor gives it.
    const QColor fill = customer ? theme::success() : theme::accentDeepPurple();
    customer_->setText(customer ? customer->fullName : QStringLiteral("Customer"));
    // The fill colour lives in the style sheet, so the whole sheet has to be rebuilt to change it.
    customer_->setStyleSheet(theme::filledButtonSheet(fill, theme::radiusControl, QString::fromLatin1(theme::padWideButton)));
}

} // namespace tillora

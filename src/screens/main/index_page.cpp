/*
 * Builds the main shell: a top bar with the logo, a Sync button and one button per available tab,
 * with the selected tab's page below. rebuild works out the tabs from the add-on switches and the
 * staff record, rebuilds the bar, and replaces the page only when the selected tab differs from
 * the one shown. selected_, pageTab_ and pendingOrder_ are shared between these steps.
 * openTableOrder clears pageTab_ to force a new Billing page that carries the order, and that page
 * drops the order through clearPendingTableOrder. A change to the active add-ons setting reruns
 * rebuild.
 */
#include "screens/main/index_page.h"

#include "screens/billing/billing.h"
#include "screens/credits/credits_page.h"
#include "screens/customers/customers_index.h"
#include "screens/more/more_index.h"
#include "screens/products/products.h"
#include "screens/reports/sales_reports.h"
#include "screens/sales/sales_index.h"
#include "screens/settings/settings_page.h"
#include "screens/tables/table_management.h"

#include <algorithm>

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/focus_keeper.h"
#include "components/common/icons.h"
#include "controllers/counter_handover.h"
#include "components/common/labelled_icon_button.h"
#include "components/common/messages.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "constants/addons.h"
#include "configs/settings_changes.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "db/dbs.h"
#include "kevra/box/box_listenable.h"
#include "services/entry_initialization.h"
#include "utils/read_result.h"
#include "screens/main/nav_icons.h"
#include "screens/delivery/delivery_index.h"
#include "screens/main/placeholder_page.h"
#include "screens/main/sales_sync.h"
#include "screens/main/shell_style.h"

namespace tillora {

// A value outside the listed tabs gives an empty string.
QString navTabLabel(NavTab tab) {
    switch (tab) {
    case NavTab::billing: return QStringLiteral("Billing");
    case NavTab::tables: return QStringLiteral("Tables");
    case NavTab::delivery: return QStringLiteral("Delivery");
    case NavTab::sales: return QStringLiteral("Sales");
    case NavTab::products: return QStringLiteral("Products");
    case NavTab::customers: return QStringLiteral("Customers");
    case NavTab::credits: return QStringLiteral("Credits");
    case NavTab::reports: return QStringLiteral("Reports");
    case NavTab::more: return QStringLiteral("More");
    case NavTab::settings: return QStringLiteral("Settings");
    }
    return {};
}

namespace {

// An unreadable switch or staff record hides its tab rather than failing the whole bar, and says why.
template <typename F>
bool readOrFalse(const QString &what, QStringList *failures, F &&read) {
    // Any exception from the read counts as false; its text is logged and collected.
    try {
        return read();
    } catch (...) {
        const QString failure = readFailureText(what, readErrorOf(std::current_exception()));
        qDebug().noquote() << failure;
        // failures may be null. Identical texts are collected once, so three switch reads failing
        // the same way add one entry.
        if (failures && !failures->contains(failure)) failures->append(failure);
        return false;
    }
}

bool shownInMenu(const char *addonId, QStringList *failures) {
    return readOrFalse(QStringLiteral("the add-on switches"), failures,
                       [addonId] { return AddonsDB::showInMenu(QString::fromLatin1(addonId)); });
}

} // namespace

IndexPage::IndexPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("indexPage"));
    theme::fillWithPageGround(this);
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setStyleSheet(theme::sheet(QStringLiteral("QFrame#topBar { background: @brand/22; }")));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    barRow->setSpacing(0);
    barRow->addWidget(shell::logoPicture(35, bar), 0, Qt::AlignVCenter);
    barRow->addSpacing(10);
    sync_ = new QPushButton(syncIcon(theme::brand()), QStringLiteral("Sync"), bar);
    sync_->setIconSize(QSize(18, 18));
    sync_->setObjectName(QStringLiteral("syncButton"));
    sync_->setCursor(Qt::PointingHandCursor);
    sync_->setFixedHeight(36);
    sync_->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: @surface; color: @brand; border: 1px solid @brand/60;"
                                                     " border-radius: @radiusControl; padding: @padButton; }"
                                                     "QPushButton:pressed { background: @brand/60; }")));
    sync_->setFont(theme::displayFont(theme::textBody, 600));
    connect(sync_, &QPushButton::clicked, this, &IndexPage::startSalesUpload);
    barRow->addWidget(sync_, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    tabRow_ = new QHBoxLayout;
    tabRow_->setSpacing(4);
    barRow->addLayout(tabRow_);
    root_->addWidget(bar);

    // A switch changed on the More page shows in the bar at once; the page is left as it is.
    addonChanges_ = new SettingsChanges({setting_keys::activeAddons}, this);
    connect(addonChanges_, &SettingsChanges::changed, this, &IndexPage::rebuild);

    rebuild();
    // The logo and the receipt sections; already done at sign-in, so usually found cached.
    onEntryInitialization();
}

IndexPage::~IndexPage() = default;

// The order is fixed: Billing, then Tables and Delivery if switched on, Sales, Products,
// Customers, Credits if on, Reports for managers, More and Settings. With no add-ons and no
// manager that gives Billing, Sales, Products, Customers, More, Settings.
std::vector<NavTab> IndexPage::availableTabs(QStringList *failures) {
    const bool credits = shownInMenu(addon_ids::credits, failures);
    const bool tables = shownInMenu(addon_ids::tables, failures);
    const bool delivery = shownInMenu(addon_ids::delivery, failures);
    const bool manager = readOrFalse(QStringLiteral("the signed-in staff"), failures, [] { return isManager(); });
    std::vector<NavTab> tabs{NavTab::billing};
    if (tables) tabs.push_back(NavTab::tables);
    if (delivery) tabs.push_back(NavTab::delivery);
    tabs.insert(tabs.end(), {NavTab::sales, NavTab::products, NavTab::customers});
    if (credits) tabs.push_back(NavTab::credits);
    if (manager) tabs.push_back(NavTab::reports);
    tabs.insert(tabs.end(), {NavTab::more, NavTab::settings});
    return tabs;
}

LabelledIconButton *IndexPage::tabButton(NavTab tab) const {
    // A linear search over the bar's buttons; a tab not in the bar gives nullptr.
    for (const auto &[id, button] : buttons_)
        if (id == tab) return button;
    return nullptr;
}

void IndexPage::rebuild() {
    QStringList failures;
    // A failure is shown only if it was absent from the previous rebuild. A failure that clears
    // and later comes back is shown again.
    tabs_ = availableTabs(&failures);
    // Told once while it lasts: the bar is rebuilt on every tab tap.
    for (const QString &failure : failures)
        if (!toldFailures_.contains(failure)) showFailure(failure);
    toldFailures_ = failures;
    // If the selected tab is no longer offered (Tables switched off, say), the selection falls
    // back to Billing.
    if (std::find(tabs_.begin(), tabs_.end(), selected_) == tabs_.end()) selected_ = NavTab::billing;
    rebuildBar();
    // Comparing with the tab actually shown keeps the current page, and its state, across bar
    // rebuilds.
    if (pageTab_ != selected_) showPage();
}

void IndexPage::selectTab(NavTab tab) {
    selected_ = tab;
    rebuild();
}

void IndexPage::openTableOrder(const TableOrder &order) {
    // createPage hands this order to the next Billing page.
    pendingOrder_ = order;
    selected_ = NavTab::billing;
    pageTab_.reset(); // a new counter page takes the order even when Billing is shown
    rebuild();
}

void IndexPage::clearPendingTableOrder() {
    // pageTab_ still equals selected_ here, so the Billing page is kept and only the bar is
    // rebuilt.
    pendingOrder_.reset();
    rebuild();
}

void IndexPage::startSalesUpload() { runSalesSync(); }

void IndexPage::rebuildBar() {
    // Old buttons leave the layout and are hidden at once. They are deleted later because
    // rebuildBar runs from a button's own click (selectTab).
    for (auto &[id, button] : buttons_)
        if (button) {
            tabRow_->removeWidget(button);
            button->hide();
            button->deleteLater();
        }
    buttons_.clear();
    for (NavTab tab : tabs_) {
        auto *button = new LabelledIconButton(navTabLabel(tab), navTabIcon(tab), [this, tab] { selectTab(tab); },
                                              tab == selected_, this);
        button->setObjectName(QStringLiteral("tab") + navTabLabel(tab));
        tabRow_->addWidget(button);
        button->show();
        buttons_.emplace_back(tab, button);
    }
}

void IndexPage::showPage() {
    if (page_) {
        root_->removeWidget(page_);
        page_->hide();
        // deleteLater for the same reason as the bar buttons: the page may be mid-event when it is
        // replaced.
        page_->deleteLater();
    }
    page_ = createPage(selected_);
    // Recording the built tab is what lets rebuild skip recreating the page.
    pageTab_ = selected_;
    root_->addWidget(page_, 1);
    // The old page took the focus with it; it goes to the new page's main area, not to "Sync".
    returnFocusHome(window());
}

QWidget *IndexPage::createPage(NavTab tab) {
    if (tab == NavTab::more) return new MoreIndex(this);
    if (tab == NavTab::settings) return new SettingsPage(this);
    if (tab == NavTab::customers) return new CustomersIndex(this);
    if (tab == NavTab::delivery) return new DeliveryIndex(this);
    if (tab == NavTab::sales) return new SalesIndex(this);
    if (tab == NavTab::reports) return new SalesReports(this);
    if (tab == NavTab::credits) return new CreditsPage(this);
    if (tab == NavTab::tables)
        return new TableManagement([](const TableOrder &order) { loadOrderIntoCounter(order); }, this);
    if (tab == NavTab::products) return new Products(this);
    if (tab == NavTab::billing)
        return new Billing(pendingOrder_, [self = QPointer<IndexPage>(this)] {
            if (self) self->clearPendingTableOrder();
        }, this);
    // Reached only by a value that none of the checks above match.
    return new PlaceholderPage(navTabLabel(tab), {}, this);
}

} // namespace tillora

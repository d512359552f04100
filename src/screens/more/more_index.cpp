/*
 * Builds the More page: a fixed-width column of tiles beside a panel that shows the selected
 * entry's screen. Each rebuild reads the active add-on switches and lists the active catalogue
 * entries, then the store. It replaces every tile, and it swaps the panel's screen only when the
 * id at the selected position changes. A SettingsChanges watcher on the active-add-ons key and
 * tile taps through select both trigger rebuild. A failed read shows as a caption under the tiles,
 * and only the store is listed.
 */
#include "screens/more/more_index.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/settings_changes.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/dbs.h"
#include "kevra/box/box_listenable.h"
#include "utils/read_result.h"
#include "screens/delivery/delivery_index.h"
#include "screens/kot/kot_addon.h"
#include "screens/main/placeholder_page.h"
#include "screens/more/addon_icons.h"
#include "screens/more/addons/addons_section.h"
#include "screens/credits/credits_page.h"
#include "screens/tables/table_management.h"
#include "screens/export/export_data_addon.h"
#include "screens/purchases/purchase_index.h"
#include "screens/vat_report/vat_report_index.h"

namespace tillora {

namespace {

constexpr int kMenuWidth = 230;

struct MenuEntry {
    QString id;
    QString name;
    QIcon icon;
};

// Active catalogue entries in catalogue order, then the store. Unreadable switches leave only the
// store, and `failure` says why.
std::vector<MenuEntry> menuEntries(QString *failure) {
    // On a failed read the error text goes to failure and to the debug log, and the empty map
    // below leaves only the store entry.
    const ReadResult<kevra::Map> read = readOrError(&AddonsDB::getActiveAddons);
    *failure = read.ok() ? QString() : readFailureText(QStringLiteral("the add-on switches"), read.error);
    if (!read.ok()) qDebug().noquote() << *failure;
    const kevra::Map active = read.value.value_or(kevra::Map());
    std::vector<MenuEntry> entries;
    // Order follows addons(), not the map; an entry is listed when its id is a key of the active
    // map, whatever value that key holds.
    for (const AddonEntry &entry : addons())
        if (active.contains(kevra::Value(entry.id))) entries.push_back({entry.id, entry.name, addonIcon(entry.icon)});
    // The store is always appended, so entries is never empty and position 0 always exists for the
    // selection fallback.
    entries.push_back({QString::fromLatin1(MoreIndex::kStoreId), QStringLiteral("Addons Store"), puzzleIcon()});
    return entries;
}

// Fallback page for ids that getWidget has no screen for; it names the id in centred grey text.
QWidget *notImplemented(const QString &id, QWidget *parent) {
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("moduleNotImplemented"));
    auto *layout = new QVBoxLayout(page);
    QLabel *label = text(QStringLiteral("Module not implemented yet for ") + id,
                         {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, page);
    label->setObjectName(QStringLiteral("notImplementedText"));
    layout->addWidget(label, 0, Qt::AlignCenter);
    return page;
}

} // namespace

// The icon is tinted once here, so a change of selection needs new tiles, which rebuild makes
// every time.
MoreMenuTile::MoreMenuTile(const QString &name, const QIcon &icon, bool selected,
                           std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), icon_(icons::tinted(icon, selected ? theme::onFill() : theme::ink())),
      selected_(selected) {
    setText(name);
    setObjectName(QStringLiteral("moreTile"));
    setCursor(Qt::PointingHandCursor);
    setFont(theme::displayFont(theme::textLabel, selected ? 600 : 500));
    setFixedHeight(sizeHint().height());
    setToolTip(name);
    // onTap is moved into the slot; an empty function makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void MoreMenuTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme::brand();
    // A selected tile gets the full brand fill, the others a faint brand wash that darkens a
    // little under the mouse (alpha 40 instead of 22).
    if (!selected_) fill.setAlpha(underMouse() ? 40 : 22);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), theme::radiusControl, theme::radiusControl);
    const QColor ink = selected_ ? theme::onFill() : theme::ink();
    const int iconSize = 22;
    const QRect iconRect(14, (height() - iconSize) / 2, iconSize, iconSize);
    icon_.paint(&p, iconRect);
    p.setPen(ink);
    p.setFont(font());
    // Text starts 10 px after the 22 px icon at x 14 and keeps a 14 px right margin; on a 230 px
    // tile iconRect.right() is 35, so the text spans x 46 to 216, 170 px, elided if longer.
    const QRect textRect(iconRect.right() + 1 + 10, 0, width() - iconRect.right() - 1 - 10 - 14, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

MoreIndex::MoreIndex(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("moreIndex"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);

    auto *menuHolder = new QWidget(this);
    menuHolder->setFixedWidth(kMenuWidth);
    menu_ = new QVBoxLayout(menuHolder);
    menu_->setContentsMargins(0, 0, 0, 0);
    menu_->setSpacing(8);
    failure_ = text(QString(), {.color = theme::failure(), .size = theme::textCaption}, menuHolder);
    failure_->setObjectName(QStringLiteral("menuFailure"));
    failure_->setWordWrap(true);
    failure_->hide();
    menu_->addWidget(failure_);
    // Tiles are later inserted at indexes 0 to n-1, above the failure caption, and this stretch
    // keeps the column packed to the top.
    menu_->addStretch(1);
    row->addWidget(menuHolder, 0, Qt::AlignTop);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("morePanel"));
    theme::setLook(panel_, theme::Look::panel);
    panelLayout_ = new QVBoxLayout(panel_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(panel_, 1, Qt::AlignTop);

    // Any change to the active-add-ons setting rebuilds the menu, so toggling an add-on in the
    // store adds or removes its tile while the page is open.
    changes_ = new SettingsChanges({setting_keys::activeAddons}, this);
    connect(changes_, &SettingsChanges::changed, this, &MoreIndex::rebuild);
    rebuild();
}

MoreIndex::~MoreIndex() = default;

// Each call creates a fresh screen owned by parent; an unknown id yields the not-implemented page,
// never null.
QWidget *MoreIndex::getWidget(const QString &id, QWidget *parent) {
    if (id == QLatin1String(kStoreId)) return new AddonsSection(parent);
    if (id == addon_ids::delivery) return new DeliveryIndex(parent);
    if (id == addon_ids::kot) return new KotAddon(parent);
    // Here the tables open no order: there is no counter beside them.
    if (id == QLatin1String(addon_ids::tables)) return new TableManagement({}, parent);
    if (id == QLatin1String(addon_ids::credits)) return new CreditsPage(parent);
    if (id == addon_ids::exportData) return new ExportDataAddon(parent);
    if (id == addon_ids::purchase) return new PurchaseIndex(parent);
    if (id == addon_ids::vatReport) return new VatReportIndex(parent);
    return notImplemented(id, parent);
}

// Old tiles are deleted later and tracked by QPointer, so tiles already destroyed are skipped.
QList<MoreMenuTile *> MoreIndex::tiles() const {
    QList<MoreMenuTile *> out;
    for (const QPointer<MoreMenuTile> &tile : tiles_)
        if (tile) out << tile;
    return out;
}

// Selection is kept by position, not id; the rebuild redraws every tile so the new one shows as
// selected.
void MoreIndex::select(int position) {
    selected_ = position;
    rebuild();
}

void MoreIndex::rebuild() {
    QString failure;
    const std::vector<MenuEntry> entries = menuEntries(&failure);
    failure_->setText(failure);
    failure_->setVisible(!failure.isEmpty());
    ids_.clear();
    for (const MenuEntry &entry : entries) ids_ << entry.id;
    // The menu may have shrunk under the selection: fall back to the first entry.
    if (selected_ < 0 || selected_ >= int(entries.size())) selected_ = 0;

    // Old tiles leave the layout and are hidden at once but deleted later, so a tile whose own
    // click started this rebuild is not destroyed while its signal is still running.
    for (const QPointer<MoreMenuTile> &tile : tiles_)
        if (tile) {
            menu_->removeWidget(tile);
            tile->hide();
            tile->deleteLater();
        }
    tiles_.clear();
    for (int i = 0; i < int(entries.size()); ++i) {
        // Each tile captures its position i; a tap on it calls select(i).
        auto *tile = new MoreMenuTile(entries[i].name, entries[i].icon, i == selected_,
                                      [this, i] { select(i); }, menu_->parentWidget());
        menu_->insertWidget(i, tile);
        tile->show();
        tiles_.emplace_back(tile);
    }

    // selected_ was clamped above, and the store entry guarantees at least one id, so this lookup
    // finds an entry.
    const QString id = ids_.at(selected_);
    // The current screen and its state stay when the same id is still selected; if turning on
    // another add-on shifts a different id into the selected position, the screen is replaced.
    if (screen_ && shownId_ == id) return;
    // A screen destroyed elsewhere reads as null through QPointer, and a new one is then built.
    if (screen_) {
        panelLayout_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = getWidget(id, panel_);
    shownId_ = id;
    panelLayout_->addWidget(screen_);
    screen_->show();
}

void MoreIndex::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitPanel();
}

// Panel height follows the window, leaving 140 px for the rest, with a 200 px floor; an 800 px
// window gives 660, a 300 px one gives 200.
void MoreIndex::fitPanel() { panel_->setFixedHeight(std::max(200, window()->height() - 140)); }

} // namespace tillora

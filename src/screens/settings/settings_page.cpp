/*
 * Builds the settings tab: a fixed-width column of painted SettingsTile buttons beside a bordered
 * panel whose scroll area holds every entry's panel in one column. The constructor pairs each tile
 * with its panel by list position and wires the tile's click to select with that position. select
 * then shows only the matching panel and marks only the matching tile. tiles_ and panels_ must
 * therefore stay the same length and in the same order.
 */
#include "screens/settings/settings_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/scroll_area.h"
#include "components/common/theme.h"
#include "screens/settings/factory_reset.h"
#include "screens/settings/print_settings.h"
#include "screens/settings/settings_icons.h"

namespace tillora {

namespace {
// The menu column's fixed width; the tile size hint uses the same value, so the tiles fill the
// column exactly.
constexpr int kMenuWidth = 230;
constexpr int kIconSize = 22;
} // namespace

SettingsTile::SettingsTile(const QString &name, const QIcon &icon, QWidget *parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(name);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::displayFont(theme::textLead, 500));
    setAttribute(Qt::WA_Hover);
    // The tile grows sideways with the menu but keeps the 52 height of its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsTile::setSelected(bool selected) {
    // Skips the repaint when the state does not change.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize SettingsTile::sizeHint() const { return {kMenuWidth, 52}; }

void SettingsTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme::brand();
    // An unselected tile gets a faint brand tint whose alpha rises with interaction: 26 at rest,
    // 42 under the mouse and 60 while pressed. WA_Hover, set in the constructor, makes hover
    // changes repaint the tile.
    if (!selected_) fill.setAlpha(isDown() ? 60 : underMouse() ? 42 : 26);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fill);

    const QColor ink = selected_ ? theme::onFill() : theme::ink();
    // The icon sits 16 from the left and is centred vertically: at the hinted height of 52, y =
    // (52 - 22) / 2 = 15.
    const QRect iconRect(16, (height() - kIconSize) / 2, kIconSize, kIconSize);
    icons::tinted(icon_, ink).paint(&painter, iconRect);
    painter.setPen(ink);
    painter.setFont(font());
    // QRect::right is left + width - 1, hence the + 1. The text starts 10 past the icon, at 16 +
    // 22 + 10 = 48, and keeps 12 clear on the right, so on a 230-wide tile it is 230 - 37 - 1 - 10
    // - 12 = 170 wide.
    const QRect textRect(iconRect.right() + 1 + 10, 0, width() - iconRect.right() - 1 - 10 - 12, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("settingsMenu"));
    menu->setFixedWidth(kMenuWidth);
    auto *menuColumn = new QVBoxLayout(menu);
    menuColumn->setContentsMargins(0, 0, 0, 0);
    menuColumn->setSpacing(8);
    row->addWidget(menu);

    auto *panelFrame = new QFrame(this);
    panelFrame->setObjectName(QStringLiteral("settingsPanel"));
    // A border, not a drop shadow: a shadow effect re-renders the whole panel on every repaint of
    // any control inside it, which made the print page's scanning list crawl.
    panelFrame->setStyleSheet(theme::sheet(QStringLiteral(
                     "#settingsPanel { background: @surface; border-radius: @radiusPanel; border: 1px solid @ink/24; }")));
    auto *frameLayout = new QVBoxLayout(panelFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = scrollArea(panelFrame, {.horizontalBar = false, .transparent = true});
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Created without a parent; setWidget hands it to the scroll area.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    theme::setLook(content, theme::Look::clear);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(24, 24, 24, 24);
    contentColumn->setSpacing(0);
    scroll->setWidget(content);
    // With the viewport left unfilled, the panel frame's surface colour shows behind the content.
    scroll->viewport()->setAutoFillBackground(false);
    frameLayout->addWidget(scroll);
    row->addWidget(panelFrame, 1);

    // Only the selected panel is visible, so the scroll height follows it alone.
    factoryReset_ = new FactoryReset(content);
    // Each pair is a menu tile and its panel, in menu order. Its position in this list becomes the
    // index that select receives. Every panel is created here and stays alive; switching only
    // changes which one is visible.
    const std::vector<std::pair<SettingsTile *, QWidget *>> entries = {
        {new SettingsTile(QStringLiteral("Print"), settings_icons::printer(), menu),
         new PrintSettings(content)},
        {new SettingsTile(QStringLiteral("Factory Reset"), settings_icons::lockReset(), menu), factoryReset_},
    };
    for (const auto &[tile, panel] : entries) {
        // The index is read before the tile is appended, so the first entry gets 0 and each lambda
        // captures its own position by value.
        const int index = int(tiles_.size());
        tile->setObjectName(QStringLiteral("settingsTile"));
        connect(tile, &QAbstractButton::clicked, this, [this, index] { select(index); });
        menuColumn->addWidget(tile);
        contentColumn->addWidget(panel);
        tiles_ << tile;
        panels_ << panel;
    }
    menuColumn->addStretch(1);
    // Without this call every panel would be visible at once and no tile would be marked.
    select(0);
}

void SettingsPage::select(int index) {
    // An out-of-range position is ignored and leaves the current selection as it is.
    if (index < 0 || index >= tiles_.size()) return;
    selected_ = index;
    for (int i = 0; i < tiles_.size(); ++i) {
        tiles_[i]->setSelected(i == index);
        panels_[i]->setVisible(i == index);
    }
}

} // namespace tillora

/*
 * Shows the add-on store as a grid of cards, with a details dialog for each add-on. AddonsSection
 * takes the add-ons offered to this kind of shop once, reads from AddonsDB which ones are active,
 * and builds one AddonCard per offered add-on in a CardGridLayout; tapping a card opens
 * AddonDetails in an OverlayDialog. Activating or deactivating writes the flag and then, on the UI
 * thread, calls reloadActive() on the section, which reads the flags again and rebuilds every
 * card. The "Show in Menu" switch writes its own flag and moves only once that write succeeds.
 */
#include "screens/more/addons/addons_section.h"

#include <cmath>

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/snack.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/shop_kind.h"
#include "controllers/async.h"
#include "db/addons_db.h"
#include "kevra/future.h"
#include "screens/more/addon_icons.h"
#include "screens/more/addons/toggle_switch.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// kCardMaxWidth and kCardSpacing decide how many grid columns a given width gets, and kCardAspect
// fixes each card's height from its width.
constexpr int kCardMaxWidth = 250;
constexpr int kCardSpacing = 16;
constexpr double kCardAspect = 1.1; // width / height

// The subject named in every read-failure message about the add-on flags.
const QString kSwitches = QStringLiteral("the add-on switches");

// Collects the keys of the active-add-on map as ids, skipping any key that is not a string.
// readOrError turns a failed read into the result's error.
ReadResult<QStringList> storedActiveIds() {
    return readOrError([] {
        QStringList ids;
        for (const kevra::Value &key : AddonsDB::getActiveAddons().keys())
            if (key.isString()) ids << key.toString();
        return ids;
    });
}

// An unreadable flag shows the switch off and says so.
bool storedShowInMenu(const QString &id) {
    const ReadResult<bool> shown = readOrError([&id] { return AddonsDB::showInMenu(id); });
    if (!shown.ok()) showFailure(readFailureText(kSwitches, shown.error));
    return shown.value.value_or(false);
}


// As many columns as fit at most kCardMaxWidth wide, every card of the same width-to-height ratio.
class CardGridLayout : public QLayout {
public:
    explicit CardGridLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items. takeAt returns null past the end, which ends the loop once every
    // item is deleted.
    ~CardGridLayout() override {
        while (QLayoutItem *item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    // Prefers room for three full cards, 3 × 250 + 2 × 16 = 782 pixels wide, with the height those
    // cards need at a width of 800.
    QSize sizeHint() const override { return {kCardMaxWidth * 3 + kCardSpacing * 2, heightForWidth(800)}; }
    QSize minimumSize() const override { return {160, 0}; }
    // The height depends on the width, so the parent asks heightForWidth and the scrolled holder
    // grows with the number of rows.
    bool hasHeightForWidth() const override { return true; }
    // Runs the same placement without moving anything, only to measure the height.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // The column count is the width divided by a card plus its gap, rounded up, and the cards then
    // share the width evenly. For 800 pixels, 800 / 266 rounds up to 4 columns, each (800 − 3 ×
    // 16) / 4 = 188 wide and 188 / 1.1 ≈ 170.9 high. Five cards take 2 rows, giving a height of
    // ceil(2 × 170.9 + 16) = 358. An empty grid needs no height.
    int place(const QRect &rect, bool apply) const {
        if (items_.isEmpty()) return 0;
        // The max(1, …) keeps a zero-width rectangle from giving zero columns and then dividing by
        // zero.
        const int width = std::max(1, rect.width());
        const int columns = std::max(1, int(std::ceil(double(width) / (kCardMaxWidth + kCardSpacing))));
        const double cardWidth = (width - kCardSpacing * (columns - 1)) / double(columns);
        const double cardHeight = cardWidth / kCardAspect;
        const int rows = (int(items_.size()) + columns - 1) / columns;
        // Items fill the rows left to right: item i sits in row i / columns and column i %
        // columns.
        if (apply)
            for (int i = 0; i < items_.size(); ++i) {
                const int row = i / columns, column = i % columns;
                const QPointF at(rect.x() + column * (cardWidth + kCardSpacing),
                                 rect.y() + row * (cardHeight + kCardSpacing));
                items_[i]->setGeometry(QRectF(at, QSizeF(cardWidth, cardHeight)).toRect());
            }
        return int(std::ceil(rows * cardHeight + (rows - 1) * kCardSpacing));
    }

    QList<QLayoutItem *> items_;
};

// A wrapped label of at most maxLines lines, the last one cut with "…"; text() keeps the whole text.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(const QString &text, int maxLines, QWidget *parent) : QLabel(text, parent), maxLines_(maxLines) {}

    // The height is always maxLines lines, whatever the text, so one-line and two-line
    // descriptions leave cards with the same layout. It must be called after the font is set.
    void fitHeight() { setFixedHeight(fontMetrics().lineSpacing() * maxLines_); }

protected:
    // Paints the text itself instead of leaving it to QLabel. QTextLayout breaks the text at the
    // widget's width one line at a time, and each full line is drawn trimmed. When the last
    // permitted line still leaves text after it, everything from that line's start is elided into
    // that single line. With maxLines 2 and a text that needs four lines, the first line is drawn
    // as laid out and the second ends in "…".
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(font());
        QTextLayout layout(text(), font());
        layout.beginLayout();
        double y = 0;
        for (int lineNo = 0; lineNo < maxLines_; ++lineNo) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width());
            const int start = line.textStart();
            const bool more = start + line.textLength() < text().size();
            if (lineNo == maxLines_ - 1 && more) {
                const QString rest = metrics.elidedText(text().mid(start), Qt::ElideRight, width());
                p.drawText(QPointF(0, y + metrics.ascent()), rest);
                break;
            }
            p.drawText(QPointF(0, y + metrics.ascent()), text().mid(start, line.textLength()).trimmed());
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }

private:
    int maxLines_;
};

// The label is fixed to the pixmap's size, so the icon neither stretches nor shifts.
QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// The card is built once for the active state it is given; a change of state appears only when the
// section builds new cards. Active cards get a 2-pixel brand border, a brand glow and a check
// mark, while inactive ones get a disabled fill and a plain border.
AddonCard::AddonCard(const AddonEntry &entry, bool active, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), id_(entry.id), active_(active), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("addonCard"));
    setCursor(Qt::PointingHandCursor);
    if (active)
        setStyleSheet(theme::cardSheet(QStringLiteral("addonCard"), theme::radiusCard, theme::brand(), 2));
    else
        setStyleSheet(theme::sheet(QStringLiteral("#addonCard { background: %1; border: 1px solid %2; border-radius: @radiusCard; }"))
                          .arg(theme::css(theme::disabledFill()), theme::css(theme::border())));
    if (active) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(22);
        shadow->setOffset(0, 4);
        QColor glow = theme::brand();
        glow.setAlpha(50);
        shadow->setColor(glow);
        setGraphicsEffect(shadow);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 16);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    auto *square = new QFrame(this);
    square->setObjectName(QStringLiteral("iconSquare"));
    square->setFixedSize(52, 52);
    QColor tint = theme::brand();
    // The icon square is a brand tint, a little stronger on an active card (alpha 34 against 24).
    tint.setAlpha(active ? 34 : 24);
    square->setStyleSheet(theme::groundSheet(QStringLiteral("iconSquare"), tint, theme::radiusCard));
    auto *squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(iconLabel(addonIcon(entry.icon, theme::brand()), 28, square), 0, Qt::AlignCenter);
    top->addWidget(square, 0, Qt::AlignTop);
    top->addStretch(1);
    if (active) {
        QLabel *mark = iconLabel(icons::checkCircle(theme::success()), 26, this);
        mark->setObjectName(QStringLiteral("activeMark"));
        top->addWidget(mark, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    // The stretch pushes the name and description to the bottom, while the icon row stays at the
    // top.
    column->addStretch(1);
    QLabel *name = text(entry.name,
                        {.color = theme::textDark(), .fontFamily = theme::displayFamily(), .fontWeight = 700,
                         .overflow = TextOverflow::ellipsis, .size = theme::textTitle},
                        this);
    name->setObjectName(QStringLiteral("addonName"));
    column->addWidget(name);
    column->addWidget(br(4, this));
    auto *description = new ClampedLabel(entry.description, 2, this);
    description->setObjectName(QStringLiteral("addonDescription"));
    QFont small = description->font();
    small.setPixelSize(theme::textCaption);
    description->setFont(small);
    QPalette grey = description->palette();
    grey.setColor(QPalette::WindowText, theme::textGrey());
    description->setPalette(grey);
    // Called after setFont, so the height is measured with the caption font.
    description->fitHeight();
    column->addWidget(description);
}

void AddonCard::mouseReleaseEvent(QMouseEvent *event) {
    // Only a left-button release inside the card counts; that event is accepted and not passed on
    // to QFrame. A card with no onTap_ falls through to the default handling.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        event->accept();
        auto tap = onTap_; // the tap may rebuild the grid
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// store_ is a QPointer so that a later write can tell whether the section still exists. dialog_ is
// set afterwards, through setDialog.
AddonDetails::AddonDetails(const AddonEntry &entry, bool active, QPointer<AddonsSection> store, QWidget *parent)
    : QWidget(parent), entry_(entry), active_(active), store_(std::move(store)) {
    setObjectName(QStringLiteral("addonDetails"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 22);
    column->setSpacing(0);
    column->addWidget(iconLabel(addonIcon(entry.icon, theme::brand()), 60, this), 0, Qt::AlignHCenter);
    column->addWidget(br(14, this));
    QLabel *name = text(entry.name,
                        {.color = theme::textDark(), .fontFamily = theme::displayFamily(), .fontWeight = 700,
                         .size = theme::textFigure, .textAlign = Qt::AlignCenter},
                        this);
    name->setObjectName(QStringLiteral("detailsName"));
    column->addWidget(name);
    column->addWidget(br(8, this));
    QLabel *description =
        text(entry.description, {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, this);
    description->setObjectName(QStringLiteral("detailsDescription"));
    description->setWordWrap(true);
    column->addWidget(description);
    column->addWidget(br(22, this));

    // The "Show in Menu" row appears only for an active add-on whose entry has a menu entry. The
    // switch starts from the stored flag, and shows off when that flag cannot be read.
    if (active && entry.menu) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(4, 0, 4, 0);
        QLabel *label = text(QStringLiteral("Show in Menu"), {.color = theme::textDark(), .size = theme::textLead}, this);
        label->setObjectName(QStringLiteral("showInMenuLabel"));
        row->addWidget(label);
        row->addStretch(1);
        switch_ = new ToggleSwitch(storedShowInMenu(entry.id), this);
        switch_->setObjectName(QStringLiteral("showInMenuSwitch"));
        // The switch only requests a change and keeps its position until requestShowInMenu
        // confirms the write.
        connect(switch_, &ToggleSwitch::changeRequested, this, &AddonDetails::requestShowInMenu);
        row->addWidget(switch_);
        column->addLayout(row);
        column->addWidget(br(22, this));
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    close_ = textButton(QStringLiteral("Close"), theme::textDark(), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    connect(close_, &QPushButton::clicked, this, [this] {
        // The check covers a details widget that was never placed in a dialog.
        if (dialog_) dialog_->reject();
    });
    buttons->addWidget(close_);
    buttons->addWidget(brw(10, this));
    // An active add-on offers Deactivate in the failure colour, and an inactive one offers
    // Activate; both call toggleAddon.
    if (active)
        toggle_ = primaryButton(cancelCircleIcon(), QStringLiteral("Deactivate"), [this] { toggleAddon(); },
                                {.backgroundColor = theme::failure()}, this);
    else
        toggle_ = primaryButton(icons::check(), QStringLiteral("Activate"), [this] { toggleAddon(); }, {}, this);
    toggle_->setObjectName(QStringLiteral("toggleButton"));
    buttons->addWidget(toggle_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void AddonDetails::requestShowInMenu(bool value) {
    // guard becomes null if the switch is destroyed before the write finishes, for example when
    // the dialog is closed, so the continuation never touches a deleted widget.
    QPointer<ToggleSwitch> guard(switch_);
    const QString name = entry_.name;
    const QString id = entry_.id;
    auto write = attempt([&] { return AddonsDB::toggleShowInMenu(id, value); });
    // The failure is told even when the dialog was closed meanwhile.
    onUiThread(write, [guard, name, value](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) {
            showFailure(QStringLiteral("Could not change %1").arg(name), *error);
            return;
        }
        // On success the switch moves to the value asked for. On failure it keeps its old position
        // and the error is shown.
        if (guard) guard->setOn(value);
    });
}

void AddonDetails::toggleAddon() {
    if (busy_) return; // one write per press; a second press would race the first
    busy_ = true;
    // The direction comes from the state the dialog was built with, not from a fresh read.
    const bool activate = !active_;
    const QString name = entry_.name;
    QPointer<AddonDetails> self(this);
    QPointer<AddonsSection> store = store_;
    QPointer<OverlayDialog> dialog = dialog_;
    // Continued on the application, not on the store: the store may be gone by then (an activation
    // takes its place on the More page, or the tab was left), and the dialog must still close and
    // the message still show.
    const QString id = entry_.id;
    auto write = attempt([&] { return AddonsDB::setAddonActive(id, activate); });
    onUiThread(write, [self, store, dialog, activate, name](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) {
            // Only a failure clears busy_, which lets the button work again. After a success the
            // dialog closes and busy_ stays set.
            if (self) self->busy_ = false;
            showFailure(QStringLiteral("Could not change %1").arg(name), *error);
            return;
        }
        // The section reads the flags again and rebuilds every card, so the tapped add-on's card
        // shows its new state.
        if (store) store->reloadActive();
        if (dialog) dialog->accept();
        // Activation shows a success message; deactivation shows a snack in the failure colour
        // with the cancel icon.
        if (activate)
            showSuccess(name + QStringLiteral(" Activated"));
        else
            snack(name + QStringLiteral(" Deactivated"), {.color = theme::failure(), .icon = cancelCircleIcon()});
    });
}

// offered_ is fixed at construction from the shop kind; only the active flags are read again
// later.
AddonsSection::AddonsSection(QWidget *parent) : QWidget(parent), offered_(offeredAddons()) {
    setObjectName(QStringLiteral("addonsSection"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *scroll = scrollArea(this, {.horizontalBar = false, .transparent = true});
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("addonsHolder"));
    theme::setLook(holder, theme::Look::clear);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 24, 24, 24);
    grid_ = new QWidget(holder);
    // Constructing the layout with grid_ as its parent installs it as grid_'s layout, which is
    // what grid_->layout() returns later.
    new CardGridLayout(grid_);
    holderLayout->addWidget(grid_);
    // Without the switches no card could say whether its add-on is active.
    failure_ = new LoadStateView(holder);
    failure_->hide();
    holderLayout->addWidget(failure_);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    // The viewport does not fill its background, so the page ground shows through the transparent
    // scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    root->addWidget(scroll);

    // The first read of the flags and the first build of the cards.
    reloadActive();
}

std::vector<AddonEntry> AddonsSection::offeredAddons() {
    const bool eatery = isEatery();
    const bool retail = isRetail();
    qDebug().nospace().noquote() << "Is Eatery: " << eatery;
    qDebug().nospace().noquote() << "Is Retail: " << retail;
    std::vector<AddonEntry> out;
    for (const AddonEntry &entry : addons()) {
        // An eatery gets the entries marked for eateries, and a retail shop the entries marked for
        // retail. A shop that is neither gets only the entries marked for both, and a shop that is
        // both follows the eatery rule. For example, an entry marked for eateries only is never
        // offered to a retail-only shop.
        const bool offered = eatery ? entry.eatery : retail ? entry.retail : entry.eatery && entry.retail;
        if (offered) out.push_back(entry);
    }
    return out;
}

AddonCard *AddonsSection::card(const QString &id) const {
    // Skips cards already deleted, returns the first card whose id matches, and returns null when
    // none does.
    for (const QPointer<AddonCard> &card : cards_)
        if (card && card->addonId() == id) return card;
    return nullptr;
}

void AddonsSection::reloadActive() {
    ReadResult<QStringList> read = storedActiveIds();
    // On a failed read the load-state view shows the failure for the add-on switches. Either way,
    // the cards are rebuilt from the list it returns.
    activeIds_ = failure_->takeOrShowFailure(std::move(read), kSwitches, grid_);
    rebuildCards();
}

void AddonsSection::rebuildCards() {
    // Old cards leave the layout and are hidden at once. deleteLater keeps each one alive until
    // control returns to the event loop, so a card whose own handler led here is not deleted while
    // that handler runs.
    for (const QPointer<AddonCard> &card : cards_)
        if (card) {
            grid_->layout()->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
    cards_.clear();
    for (const AddonEntry &entry : offered_) {
        // Each card's tap opens the details for its own entry, which is captured by value.
        auto *card = new AddonCard(entry, activeIds_.contains(entry.id), [this, entry] { showAddonDetails(entry); },
                                   grid_);
        grid_->layout()->addWidget(card);
        // Widgets added to a grid that is already visible stay hidden until they are shown.
        card->show();
        cards_.emplace_back(card);
    }
}

OverlayDialog *AddonsSection::showAddonDetails(const AddonEntry &entry) {
    // The details get this section as their store, so a toggle can reload the cards. The dialog
    // takes the details as its content, and setDialog lets Close and the toggle reach it.
    auto *details = new AddonDetails(entry, activeIds_.contains(entry.id), this);
    auto *dialog = new OverlayDialog(details);
    details->setDialog(dialog);
    dialog->open();
    return dialog;
}

} // namespace tillora

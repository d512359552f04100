/*
 * Builds the settings panel that empties the app's data boxes: ResetCard is a clickable tile that
 * paints its own tinted rounded box and shows an icon, title and caption through child labels.
 * FactoryReset stacks a heading, a warning frame and one card per reset in a grid. A tap runs a
 * closure made by confirmThenRun: it checks busy_, opens a confirmation dialog, and on confirm
 * calls runReset. runReset marks the panel busy, which disables every card, starts the DataReset
 * future and reports its outcome in a snack message before clearing busy_. The factory reset card
 * puts one more confirmation in front of that path.
 */
#include "screens/settings/factory_reset.h"

#include <exception>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/confirmation_dialog.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/data_reset.h"
#include "screens/settings/settings_icons.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {

// Lets clicks on the icon and text pass to the card beneath, so the whole tile acts as one button;
// the label is returned so the call can wrap its construction inline.
QLabel *passThrough(QLabel *label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ResetCard::ResetCard(const QString &titleText, const QString &subtitle, const QIcon &icon, const QColor &color,
                     std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), title_(titleText), subtitle_(subtitle), color_(color) {
    // The title is also kept as the button text; paintEvent draws only the box, so the visible
    // title comes from the labels below.
    setText(titleText);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 20, 14, 18);
    column->setSpacing(0);
    auto *iconLabel = passThrough(new QLabel(this));
    iconLabel->setObjectName(QStringLiteral("cardIcon"));
    iconLabel->setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is made at device pixels and then tagged with the ratio, so it stays sharp on
    // high-DPI screens: at ratio 2 it is 80x80 pixels shown as 40x40.
    QPixmap pixmap = icon.pixmap(QSize(40, 40) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    iconLabel->setPixmap(pixmap);
    column->addWidget(iconLabel);
    column->addWidget(br(12, this));
    QLabel *heading = passThrough(title(titleText, {.size = theme::textTitle, .textAlign = Qt::AlignCenter}, this));
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(br(6, this));
    QLabel *caption = passThrough(
        tillora::text(subtitle, {.color = theme::textGrey(), .size = theme::textCaption, .textAlign = Qt::AlignCenter}, this));
    caption->setObjectName(QStringLiteral("cardSubtitle"));
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addStretch(1);
    // onTap may be empty, and then nothing is connected; the lambda holds its own copy of the
    // function.
    if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

// Width can grow with the Expanding policy; the height of 206 is fixed by the Fixed vertical
// policy.
QSize ResetCard::sizeHint() const { return {180, 206}; }

void ResetCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled card, as during a reset, is drawn at half opacity.
    if (!isEnabled()) painter.setOpacity(0.5);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border on the pixel grid and inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, theme::surface());
    // The opaque surface goes down first so the translucent card colour (alpha 16, or 34 when
    // hovered or pressed) tints it the same on any background.
    painter.fillPath(path, theme::withAlpha(color_, hovered_ || isDown() ? 34 : 16));
    painter.setPen(QPen(theme::withAlpha(color_, 90), 1));
    painter.drawPath(path);
}

// Hover is tracked in hovered_ and a repaint is asked for so the stronger tint appears at once.
void ResetCard::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ResetCard::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

FactoryReset::FactoryReset(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("factoryReset"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel *heading = title(QStringLiteral("Factory Reset & Data Management"), {.size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("resetHeading"));
    column->addWidget(heading);
    column->addWidget(br(16, this));

    auto *warningBox = new QFrame(this);
    warningBox->setObjectName(QStringLiteral("resetWarning"));
    warningBox->setStyleSheet(theme::sheet(QStringLiteral("#resetWarning { background: %1; border: 1px solid %2; border-radius: @radiusControl; }"))
                                  .arg(theme::css(theme::withAlpha(theme::failure(), 22)), theme::css(theme::withAlpha(theme::failure(), 150))));
    auto *warningRow = new QHBoxLayout(warningBox);
    warningRow->setContentsMargins(16, 14, 16, 14);
    warningRow->setSpacing(12);
    auto *warningIcon = new QLabel(warningBox);
    const qreal ratio = devicePixelRatioF();
    QPixmap warningPixmap = settings_icons::warning(theme::failure()).pixmap(QSize(24, 24) * ratio);
    warningPixmap.setDevicePixelRatio(ratio);
    warningIcon->setPixmap(warningPixmap);
    warningIcon->setStyleSheet(theme::bareIconSheet());
    warningRow->addWidget(warningIcon, 0, Qt::AlignVCenter);
    QLabel *warningText =
        text(QStringLiteral("Warning: Actions performed here are irreversible. Please be certain before proceeding."),
             {.color = theme::dangerDeep(), .fontWeight = 500, .size = theme::textBody}, warningBox);
    warningText->setObjectName(QStringLiteral("resetWarningText"));
    warningText->setWordWrap(true);
    // Without this the label would paint its own box inside the framed warning.
    warningText->setStyleSheet(warningText->styleSheet() + QStringLiteral(" background: transparent; border: none;"));
    warningRow->addWidget(warningText, 1);
    column->addWidget(warningBox);
    column->addWidget(br(24, this));

    struct CardEntry {
        QString title;
        QString subtitle;
        QIcon icon;
        QColor color;
        std::function<void()> action;
    };
    // The pointer becomes null if the panel is deleted, so dialogs and futures that outlive it
    // skip their work.
    const QPointer<FactoryReset> self(this);
    // Each action starts after the dialog that confirmed it has closed.
    auto confirmThenRun = [self](QString titleText, QString message, QFuture<void> (*reset)(), QString done) {
        return [self, titleText, message, reset, done] {
            if (!self || self->busy_) return;
            showConfirmation(titleText, message, true, [self, reset, done] {
                if (self && !self->busy_) self->runReset(reset, done);
            });
        };
    };
    const std::vector<CardEntry> entries = {
        {QStringLiteral("Reset Products"), QStringLiteral("Delete all products and categories"),
         settings_icons::inventory(theme::notice()), theme::notice(),
         confirmThenRun(QStringLiteral("Reset Products?"),
                        QStringLiteral("This will delete ALL products and categories. This action cannot be undone."),
                        &DataReset::resetProducts, QStringLiteral("Products and Categories have been cleared."))},
        {QStringLiteral("Reset Sales"), QStringLiteral("Delete all sales, bills, and reports"),
         settings_icons::receipt(theme::accentBlue()), theme::accentBlue(),
         confirmThenRun(QStringLiteral("Reset Sales History?"),
                        QStringLiteral("This will delete ALL bills, orders, and reports. This action cannot be undone."),
                        &DataReset::resetSales, QStringLiteral("Sales history has been cleared."))},
        {QStringLiteral("Reset Customers"), QStringLiteral("Delete all registered customers"),
         settings_icons::people(theme::accentPurple()), theme::accentPurple(),
         confirmThenRun(QStringLiteral("Reset Customers?"),
                        QStringLiteral("This will delete ALL customer data. This action cannot be undone."),
                        &DataReset::resetCustomers, QStringLiteral("Customers have been cleared."))},
        {QStringLiteral("Factory Reset"), QStringLiteral("Delete everything and start fresh"),
         settings_icons::deleteForever(theme::failure()), theme::failure(),
         [self, confirmThenRun] {
             if (!self || self->busy_) return;
             // Here the first dialog's confirm runs the closure made by confirmThenRun, which
             // opens the second dialog; only that second confirm runs DataReset::factoryReset.
             showConfirmation(QStringLiteral("FACTORY RESET?"),
                              QStringLiteral("This will delete EVERYTHING: Products, Sales, Customers, and Settings. "
                                             "The app will return to its initial state. THIS CANNOT BE UNDONE."),
                              true,
                              confirmThenRun(QStringLiteral("ARE YOU ABSOLUTELY SURE?"),
                                             QStringLiteral("There is no going back. All data will be lost forever."),
                                             &DataReset::factoryReset, QStringLiteral("Factory Reset Complete")));
         }},
    };

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    // Entry i goes to row i / 5, column i % 5: the four cards fill row 0, columns 0 to 3, and the
    // equal stretches keep the fifth column as empty space of the same width.
    constexpr int kColumns = 5;
    for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CardEntry &entry = entries[i];
        auto *card = new ResetCard(entry.title, entry.subtitle, entry.icon, entry.color, entry.action, this);
        card->setObjectName(QStringLiteral("resetCard"));
        grid->addWidget(card, int(i) / kColumns, int(i) % kColumns);
        // The cards are kept so setBusy can enable or disable them and card() can find one by
        // title.
        cards_ << card;
    }
    column->addLayout(grid);
    column->addStretch(1);
}

ResetCard *FactoryReset::card(const QString &titleText) const {
    // Linear search by title; the first match wins and null is returned when none matches.
    for (ResetCard *c : cards_)
        if (c->titleText() == titleText) return c;
    return nullptr;
}

OverlayDialog *FactoryReset::showConfirmation(const QString &titleText, const QString &message, bool isDangerous,
                                              std::function<void()> onConfirm) {
    // Only the accent colour depends on isDangerous: failure red for dangerous actions, accent
    // blue otherwise.
    return tillora::showConfirmation(titleText, message, std::move(onConfirm), {.accent = isDangerous ? theme::failure() : theme::accentBlue()});
}

void FactoryReset::runReset(QFuture<void> (*reset)(), const QString &doneMessage) {
    // Busy is set before the future starts, so the cards are disabled for the whole reset.
    setBusy(true);
    const QPointer<FactoryReset> self(this);
    // Told even when the page was left meanwhile.
    onUiThread(reset(), [self, doneMessage](QFuture<void> done) {
        // failureOf gives the error text when the future failed; that reason is shown instead of
        // the done message.
        if (const std::optional<QString> error = failureOf(done)) showFailure(*error);
        else showSuccess(doneMessage);
        // The messages are static and shown in any case, but busy_ is cleared only if the panel
        // still exists.
        if (self) self->setBusy(false);
    });
}

void FactoryReset::setBusy(bool busy) {
    busy_ = busy;
    for (ResetCard *c : cards_) c->setEnabled(!busy);
}

} // namespace tillora

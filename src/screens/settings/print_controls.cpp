/*
 * Draws the print settings page's custom controls and the helpers its parts share. tintedPixmap
 * recolours an icon while keeping its shape, and iconLabel wraps that in a fixed-size label.
 * PrintChoiceButton paints a segment or a chip whose colours come from its selected state and
 * hover, and sizes itself from its text width. FoundPrinterEntry lays out icon, name, an optional
 * address and a default check in child labels over a rounded background it paints. clearLayout
 * empties a layout, hiding widgets at once but deleting them only later.
 */
#include "screens/settings/print_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "components/common/icons.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "screens/settings/print_settings_icons.h"
#include "screens/settings/settings_icons.h"

namespace tillora {

namespace {

QPixmap tintedPixmap(const QIcon &icon, int size, const QColor &color, qreal ratio) {
    // SourceIn keeps each pixel's alpha and replaces its colour, so the icon keeps its shape in
    // the single given colour.
    QPixmap pixmap = icon.pixmap(QSize(size, size) * ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // The ratio is set after painting so the pixmap is drawn at its logical size.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Takes a widget out of its layout at once and deletes it once its own signal (a tap that led
// here) has returned.
void discard(QWidget *widget) {
    // Hiding and unparenting take the widget off screen and out of its parent right away, while
    // deleteLater keeps the object alive until control returns to the event loop.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

namespace print_look {

QLabel *iconLabel(const QIcon &icon, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    // With no parent the pixmap is made at ratio 1.
    label->setPixmap(tintedPixmap(icon, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(theme::bareIconSheet());
    return label;
}

QLabel *plain(QLabel *label) {
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent; border: none;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *sectionHeading(const QString &content, QWidget *parent) {
    QLabel *label = title(content, {.color = theme::textDark(), .size = theme::textTitle}, parent);
    label->setObjectName(QStringLiteral("printSectionHeading"));
    return label;
}

void clearLayout(QLayout *layout) {
    // takeAt(0) is repeated until it returns null; nested layouts are emptied recursively and
    // every item is deleted, but widgets go through discard.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) discard(w);
        if (QLayout *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

} // namespace print_look

using namespace print_look;

// ---- PrintChoiceButton ----

PrintChoiceButton::PrintChoiceButton(const QString &label, const QIcon &icon, Look look, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), look_(look) {
    setText(label);
    // Hover events make underMouse() changes repaint the button.
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(theme::displayFont(look == Look::chip ? 14 : 15, 600));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrintChoiceButton::setSelected(bool selected) {
    // An unchanged state causes no repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize PrintChoiceButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A chip reserves 16 for the check and a 6 gap even when unselected, so its width never jumps
    // on selection: text 50 gives 50 + 32 + 22 = 104 by 36.
    if (look_ == Look::chip) return {textWidth + 2 * 16 + 16 + 6, 36};
    const int iconPart = icon_.isNull() ? 0 : 22 + 8;
    // A segment adds 30 for an icon and 36 padding, with at least 112: text 40 with icon gives
    // 106, raised to 112.
    return {std::max(112, textWidth + iconPart + 2 * 18), 46};
}

void PrintChoiceButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.75 inset keeps the 1.5 pen of a selected button inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const bool hot = underMouse() || isDown();
    QColor fill;
    QColor edge;
    QColor ink;
    double radius;
    if (look_ == Look::chip) {
        // Half the height as radius makes the chip ends full semicircles.
        radius = box.height() / 2;
        fill = selected_ ? theme::brand() : hot ? theme::withAlpha(theme::brand(), 18) : theme::surface();
        edge = selected_ ? theme::brand() : theme::border();
        ink = selected_ ? theme::onFill() : theme::textDark();
    } else {
        radius = 10;
        fill = selected_ ? theme::withAlpha(theme::brand(), 30) : hot ? theme::withAlpha(theme::brand(), 12) : theme::surface();
        edge = selected_ ? theme::brand() : theme::border();
        ink = selected_ ? theme::brand() : theme::textDark();
    }
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(edge, selected_ ? 1.5 : 1));
    painter.drawPath(path);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    QIcon icon = icon_;
    int iconSize = 22;
    if (look_ == Look::chip) {
        // A chip ignores icon_ and shows a check only when selected.
        icon = selected_ ? icons::check() : QIcon();
        iconSize = 16;
    }
    // The gap after the icon is 6 for a chip and 8 for a segment, matching the widths in sizeHint.
    const int iconPart = icon.isNull() ? 0 : iconSize + 6 + (look_ == Look::chip ? 0 : 2);
    const int contentWidth = iconPart + textWidth;
    // Icon and text are centred together as one block.
    int x = (width() - contentWidth) / 2;
    if (!icon.isNull()) {
        const QPixmap pixmap = tintedPixmap(icon, iconSize, ink, devicePixelRatioF());
        painter.drawPixmap(QPoint(x, (height() - iconSize) / 2), pixmap);
        x += iconPart;
    }
    painter.setPen(ink);
    painter.setFont(font());
    // Two extra pixels keep the last glyph from being clipped.
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- FoundPrinterEntry ----

FoundPrinterEntry::FoundPrinterEntry(const PrinterDevice &device, bool isDefault, QWidget *parent)
    : QAbstractButton(parent), device_(device), isDefault_(isDefault) {
    // A missing or empty name shows as "Unknown Printer".
    const QString name = device.name.value_or(QString());
    setText(name.isEmpty() ? QStringLiteral("Unknown Printer") : name);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    QLabel *icon = iconLabel(settings_icons::printer(), 24, theme::brand(), this);
    icon->setObjectName(QStringLiteral("printerEntryIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel *nameLabel = plain(tillora::text(text(), {.color = theme::textDark(), .fontWeight = 600,
                                                     .overflow = TextOverflow::ellipsis, .size = theme::textLabel}, this));
    nameLabel->setObjectName(QStringLiteral("printerEntryName"));
    row->addWidget(nameLabel, 1, Qt::AlignVCenter);
    // The address is shown only when it exists, is not empty and differs from the shown name.
    if (device.address && !device.address->isEmpty() && *device.address != text()) {
        QLabel *address = plain(tillora::text(*device.address, {.color = theme::textGrey(), .size = theme::textCaption}, this));
        address->setObjectName(QStringLiteral("printerEntryAddress"));
        row->addWidget(address, 0, Qt::AlignVCenter);
    }
    if (isDefault) {
        auto *check = new QLabel(this);
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = print_icons::checkCircleFilled(theme::success()).pixmap(QSize(22, 22) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        check->setPixmap(pixmap);
        check->setFixedSize(22, 22);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setObjectName(QStringLiteral("printerEntryCheck"));
        row->addWidget(check, 0, Qt::AlignVCenter);
    }
}

QSize FoundPrinterEntry::sizeHint() const { return {360, 56}; }

void FoundPrinterEntry::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool hot = underMouse() || isDown();
    painter.fillPath(path, theme::surface());
    // The brand tint is alpha 36 when pressed, 22 when hovered, and 14 for an idle default entry;
    // other entries get none.
    if (isDefault_ || hot) painter.fillPath(path, theme::withAlpha(theme::brand(), isDown() ? 36 : hot ? 22 : 14));
    painter.setPen(QPen(isDefault_ ? theme::withAlpha(theme::brand(), 110) : theme::border(), 1));
    painter.drawPath(path);
}

} // namespace tillora

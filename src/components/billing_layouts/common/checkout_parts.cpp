/*
 * Builds the small widgets that the counter's dialogs share. These are stroke icons drawn from
 * inline path data, filled action buttons and selectable chips that a scanner's Enter cannot
 * press, fixed-size icon and avatar labels, a frame that reports completed left clicks, and a
 * lookup of the overlay dialog around a widget. Every button maker passes its button through
 * scannerSafe. Chips take their look from setChipSelected, which can be called again later to
 * switch them.
 */
#include "components/billing_layouts/common/checkout_parts.h"

#include <cmath>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/theme.h"
#include "utils/decimal.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace counter_icons {
namespace {
// Every counter icon is a line drawing of its body, in the given colour, with a stroke width of 2.
QIcon draw(const char *body, const QColor &color) { return icons::lineIcon(QString::fromLatin1(body), color, 2.0); }
} // namespace

QIcon keyboard(const QColor &c) {
    return draw("<rect x='2' y='6' width='20' height='12' rx='2'/>"
                "<path d='M6 10h.01M10 10h.01M14 10h.01M18 10h.01M6.5 14h.01M17.5 14h.01M9 14h6'/>",
                c);
}
QIcon print(const QColor &c) {
    return draw("<path d='M6 9V3h12v6'/><path d='M6 18H4a2 2 0 0 1-2-2v-5a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2h-2'/>"
                "<path d='M6 14h12v7H6z'/>",
                c);
}
QIcon cart(const QColor &c) {
    return draw("<circle cx='9' cy='20' r='1.5'/><circle cx='18' cy='20' r='1.5'/>"
                "<path d='M2 3h3l2.7 11.4a2 2 0 0 0 2 1.6h7.6a2 2 0 0 0 2-1.5L21 7H6'/>",
                c);
}
QIcon personAdd(const QColor &c) {
    return draw("<circle cx='10' cy='8' r='4'/><path d='M2 21a8 8 0 0 1 14.5-4.6'/><path d='M19 14v6M16 17h6'/>", c);
}
QIcon phone(const QColor &c) {
    return draw("<path d='M5 3h3.5l1.8 4.5-2.3 1.4a11 11 0 0 0 5.1 5.1l1.4-2.3L19 13.5V17a2 2 0 0 1-2 2A16 16 0 0 1 3 5a2 2 0 0 1 2-2z'/>",
                c);
}
QIcon payments(const QColor &c) {
    return draw("<rect x='2' y='6' width='20' height='12' rx='2'/><circle cx='12' cy='12' r='2.5'/>"
                "<path d='M6 12h.01M18 12h.01'/>",
                c);
}
QIcon receipt(const QColor &c) {
    return draw("<path d='M5 2v20l2.5-1.5L10 22l2-1.5 2 1.5 2.5-1.5L19 22V2l-2.5 1.5L14 2l-2 1.5L10 2 7.5 3.5z'/>"
                "<path d='M9 8h6M9 12h6M9 16h4'/>",
                c);
}
QIcon save(const QColor &c) {
    return draw("<path d='M5 3h11l3 3v15H5z'/><path d='M8 3v5h7V3M8 21v-7h8v7'/>", c);
}
QIcon pause(const QColor &c) { return draw("<circle cx='12' cy='12' r='9.5'/><path d='M10 9v6M14 9v6'/>", c); }
QIcon cash(const QColor &c) {
    return draw("<rect x='2' y='6' width='20' height='12' rx='2'/><path d='M12 9v6M10 10.5h3a1.5 1.5 0 0 1 0 3h-2'/>", c);
}
} // namespace counter_icons

void scannerSafe(QPushButton *button) {
    // With both default flags cleared and no focus, a pressed Enter has no button it can trigger.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
}

QPushButton *fillButton(const QString &label, const QColor &color, const QIcon &icon, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    if (!icon.isNull()) {
        button->setIcon(icons::tinted(icon, theme::onFill()));
        button->setIconSize(QSize(18, 18));
    }
    scannerSafe(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::displayFont(theme::textLabel, 600));
    button->setMinimumHeight(46);
    // The disabled fill moves each channel 60% of the way to white: a channel of 0.2 becomes 0.2 +
    // 0.8 × 0.6 = 0.68.
    const QColor off = QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.6, color.greenF() + (1 - color.greenF()) * 0.6,
                                        color.blueF() + (1 - color.blueF()) * 0.6);
    button->setStyleSheet(theme::filledButtonSheet(color, theme::radiusControl, QString::fromLatin1(theme::padWideButton)) +
                          theme::sheet(QStringLiteral("QPushButton:disabled { background: %1; color: @onFill/200; }"))
                              .arg(theme::css(off)));
    return button;
}

QPushButton *chipButton(const QString &label, QWidget *parent) {
    auto *chip = new QPushButton(label, parent);
    scannerSafe(chip);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(theme::displayFont(theme::textBody, 600));
    chip->setMinimumHeight(36);
    // The chip is styled as unselected before it is measured, so the width below includes its
    // padding and font.
    setChipSelected(chip, false, theme::brand());
    // Chips keep their whole label when a row gets tight.
    chip->ensurePolished();
    // ensurePolished applies the style sheet first; without it, sizeHint could be measured before
    // the sheet takes effect.
    chip->setMinimumWidth(chip->sizeHint().width());
    return chip;
}

void setChipSelected(QPushButton *chip, bool selected, const QColor &selectedColor) {
    // The "selected" property is set alongside the sheet. The sheet is rebuilt on each call, so
    // the same chip can be switched back and forth.
    chip->setProperty("selected", selected);
    chip->setStyleSheet(theme::chipSheet({.height = 36,
                                          .ground = selected ? selectedColor : theme::keyFill(),
                                          .ink = selected ? theme::onFill() : theme::textDark(),
                                          .edge = selected ? selectedColor : theme::border(),
                                          .hoverEdge = selectedColor,
                                          .padding = QStringLiteral("0 14px")}));
}

QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(QSize(size, size)));
    label->setFixedSize(size, size);
    // The label is transparent to the mouse, so a click on the icon reaches the widget beneath,
    // such as a TapFrame.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *avatarLabel(int size, const QColor &fill, const QColor &iconColor, QWidget *parent) {
    // The pixmap is drawn at twice the pixel size with a device pixel ratio of 2. The circle and
    // glyph stay sharp on dense screens while the label keeps its logical size.
    const qreal ratio = 2.0;
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, size, size));
    // The person glyph takes 11/20 of the circle and is centred: a size of 40 gives a 22-pixel
    // glyph, offset 9 from each edge.
    const int inner = size * 11 / 20;
    const QPixmap glyph = icons::person(iconColor).pixmap(QSize(inner, inner), ratio);
    painter.drawPixmap(QPointF((size - inner) / 2.0, (size - inner) / 2.0), glyph);
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

TapFrame::TapFrame(QWidget *parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }

void TapFrame::mousePressEvent(QMouseEvent *event) {
    // Only a left press arms the frame; any other press disarms it.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = pressed_;
    // The flag is cleared on every release, so each tap needs its own press.
    pressed_ = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && inside) emit tapped();
}

OverlayDialog *enclosingDialog(const QWidget *widget) {
    // The search starts at the parent, so a dialog passed in is never returned for itself; a null
    // widget gives null.
    for (QObject *o = widget ? widget->parent() : nullptr; o; o = o->parent())
        if (auto *dialog = qobject_cast<OverlayDialog *>(o)) return dialog;
    return nullptr;
}

} // namespace tillora

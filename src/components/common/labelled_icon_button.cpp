/*
 * A fixed 90 by 62 button that paints its own icon above an elided label. It calls onTap when
 * clicked. A selected state gives a brand fill and light ink. Hover and press states give a faint
 * brand tint. The icon is repainted in the ink colour on every paint.
 */
#include "components/common/labelled_icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {

namespace {
// kWidth and kHeight are used both for the fixed size and for sizeHint.
constexpr int kWidth = 90;
constexpr int kHeight = 62;
constexpr int kIconSize = 20;
} // namespace

LabelledIconButton::LabelledIconButton(const QString &label, const QIcon &icon, std::function<void()> onTap,
                                       bool isSelected, QWidget *parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)), selected_(isSelected) {
    setText(label);
    setIcon(icon);
    setIconSize(QSize(kIconSize, kIconSize));
    setFont(theme::displayFont(theme::textSmall, 500));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setAccessibleName(label);
    // The lambda is owned by this button through the connection, so it never outlives the button
    // it captures.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void LabelledIconButton::setSelected(bool selected) {
    // Setting the same state again skips a repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize LabelledIconButton::sizeHint() const { return QSize(kWidth, kHeight); }

void LabelledIconButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LabelledIconButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LabelledIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased rounded edge inside the widget's pixels.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(tile, 12, 12);
    if (selected_) {
        painter.fillPath(path, isDown() ? theme::brand().darker(115) : theme::brand());
    } else if (hovered_ || isDown()) {
        QColor tint = theme::brand();
        // Pressed shows a stronger tint (alpha 40) than hover (alpha 22).
        tint.setAlpha(isDown() ? 40 : 22);
        painter.fillPath(path, tint);
    }
    const QColor ink = selected_ ? theme::onFill() : theme::ink();

    const QFontMetrics metrics(font());
    // The icon, a 4 px gap and one text line are centred as a block; with a font 16 high,
    // contentHeight is 40 and top is (62 - 40) / 2 = 11.
    const int contentHeight = kIconSize + 4 + metrics.height();
    const int top = (height() - contentHeight) / 2;
    const QRect iconRect((width() - kIconSize) / 2, top, kIconSize, kIconSize);
    // Whatever colours the icon came in, it is drawn in the ink that matches the fill.
    icons::tinted(icon(), ink).paint(&painter, iconRect);

    painter.setPen(ink);
    painter.setFont(font());
    const QRect textRect(4, top + kIconSize + 4, width() - 8, metrics.height());
    // The label gets 4 px side margins, leaving 82 px before it is elided.
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace tillora

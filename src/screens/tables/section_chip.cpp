/*
 * Paints a section chip as a pill and turns a held press into longPressed instead of a tap.
 * mousePressEvent starts a single-shot timer of kLongPressMs. When it fires, the timeout sets
 * longPressFired_, clears the pressed state and emits longPressed, and mouseReleaseEvent then
 * swallows the release so that clicked does not follow. The chip's size depends on its text, its
 * selection weight and the edit mark, and it is fixed so that layouts cannot stretch it.
 */
#include "screens/tables/section_chip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "components/common/theme.h"
#include "screens/tables/table_icons.h"

namespace tillora {

namespace {
constexpr int kPadding = 18;
constexpr int kEditMark = 16;
} // namespace

SectionChip::SectionChip(const Section &section, bool selected, bool editMode, QWidget *parent)
    : QAbstractButton(parent), section_(section), selected_(selected), editMode_(editMode) {
    setObjectName(QStringLiteral("sectionChip"));
    setText(section.name);
    setCursor(Qt::PointingHandCursor);
    // The strip is rebuilt on a tap; a focused chip that goes would hand the focus to a card and
    // scroll the grid to it.
    setFocusPolicy(Qt::NoFocus);
    // A selected chip uses weight 600 instead of 500. Because that changes the text width, the
    // fixed size is taken from the new metrics.
    setFont(theme::displayFont(theme::textLead, selected ? 600 : 500));
    setFixedSize(sizeHint());
    hold_.setSingleShot(true);
    hold_.setInterval(kLongPressMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        longPressFired_ = true;
        setDown(false);
        emit longPressed();
    });
}

void SectionChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setFont(theme::displayFont(theme::textLead, selected ? 600 : 500));
    // Re-fixed after the font change; otherwise a bolder name would be clipped or leave extra
    // room.
    setFixedSize(sizeHint());
    update();
}

QSize SectionChip::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // For example, text 60 wide gives 60 + 36 = 96, or 118 in edit mode with the 16 mark and its 6
    // gap. The height is 40 in every case.
    return {textWidth + 2 * kPadding + (editMode_ ? kEditMark + 6 : 0), 40};
}

void SectionChip::mousePressEvent(QMouseEvent *event) {
    // Cleared on every press, so an earlier long press cannot swallow this release. Only the left
    // button starts the timer.
    longPressFired_ = false;
    if (event->button() == Qt::LeftButton) hold_.start();
    QAbstractButton::mousePressEvent(event);
}

void SectionChip::mouseReleaseEvent(QMouseEvent *event) {
    hold_.stop();
    // A press that became a long press is not also a tap.
    if (longPressFired_) {
        longPressFired_ = false;
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void SectionChip::contextMenuEvent(QContextMenuEvent *event) {
    // Accepted so the event is not passed on to the parent.
    event->accept();
    emit longPressed();
}

void SectionChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(selected_ ? theme::brand() : theme::quietFillStrong());
    p.setPen(editMode_ ? QPen(theme::brand(), 2) : Qt::NoPen);
    // A corner radius of half the height makes both ends fully round.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = selected_ ? theme::onFill() : theme::ink();
    p.setPen(ink);
    p.setFont(font());
    QRectF textRect = r.adjusted(kPadding, 0, -kPadding, 0);
    // In edit mode the text is centred in the space left of the mark. The mark is drawn 6 past
    // that space and centred vertically.
    if (editMode_) textRect.setRight(textRect.right() - kEditMark - 6);
    p.drawText(textRect, Qt::AlignCenter, text());
    if (editMode_)
        table_icons::paintEdit(p, QRectF(textRect.right() + 6, r.center().y() - kEditMark / 2.0, kEditMark, kEditMark), ink);
}

} // namespace tillora

/*
 * Paints a floor-plan table from its RestaurantTable record. topChairs and bottomChairs split the
 * capacity into two rows, with the top row taking the odd seat, and each row is capped at
 * kMaxChairsPerRow. paintEvent draws both chair rows first, then the status-coloured box between
 * them, then the name with the order chip or the restaurant icon, the seat count when the cap
 * hides seats, and the edit badge. The setters repaint only on change, and each paint recomputes
 * everything from table_ and editMode_.
 */
#include "screens/tables/table_card.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "components/common/theme.h"
#include "screens/tables/table_icons.h"

namespace tillora {

namespace {
// A chair row is 30 tall and no chair is larger than that. A side without chairs reserves only
// kEmptyRow, so the box grows into the freed space.
constexpr double kChairSize = 30;
constexpr double kEmptyRow = 12;

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// Negative seat counts become 0 and very large ones become kMaxChairsPerRow.
int chairsFor(qint64 seats) { return int(std::clamp<qint64>(seats, 0, TableCard::kMaxChairsPerRow)); }
} // namespace

TableCard::TableCard(const RestaurantTable &table, bool editMode, QWidget *parent)
    : QAbstractButton(parent), table_(table), editMode_(editMode) {
    setObjectName(QStringLiteral("tableCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(table.name);
}

void TableCard::setTable(const RestaurantTable &table) {
    if (table == table_) return;
    table_ = table;
    setAccessibleName(table.name);
    update();
}

void TableCard::setEditMode(bool editMode) {
    if (editMode == editMode_) return;
    editMode_ = editMode;
    update();
}

// For example, a capacity of 5 gives 3 chairs on top and 2 below; a capacity of 25 gives 13 and
// 12, both capped to 10.
int TableCard::topChairs() const { return table_.capacity <= 0 ? 0 : chairsFor(table_.capacity / 2 + table_.capacity % 2); }

int TableCard::bottomChairs() const { return table_.capacity <= 0 ? 0 : chairsFor(table_.capacity / 2); }

QString TableCard::orderChipText() const {
    if (table_.activeOrderIds.isEmpty()) return {};
    return QString::number(table_.activeOrderIds.size()) + QStringLiteral(" orders");
}

QString TableCard::seatCountText() const {
    // Shown only when the cap hides seats. With 25 seats and 10 + 10 chairs it shows "25 seats";
    // with 8 seats and 4 + 4 chairs it shows nothing. A capacity of zero or below also shows
    // nothing.
    if (table_.capacity <= topChairs() + bottomChairs()) return {};
    return QString::number(table_.capacity) + QStringLiteral(" seats");
}

void TableCard::paintChairRow(QPainter &p, const QRectF &row, int chairs, bool top) const {
    if (chairs < 1) return;
    const QColor color = withOpacity(theme::tableStatusInk(table_.status), 0.8);
    // Spread evenly, with equal space around every chair; a narrow cell draws them smaller rather
    // than on top of each other.
    const double size = std::min(kChairSize, row.width() / chairs * 0.85);
    const double gap = (row.width() - chairs * size) / chairs;
    for (int i = 0; i < chairs; ++i) {
        const double x = row.left() + gap / 2 + i * (size + gap);
        // Chairs smaller than 30 sit at the bottom of the top row, against the box.
        const QRectF box(x, row.top() + (kChairSize - size), size, size);
        if (top) {
            table_icons::paintChair(p, box, color);
        } else {
            p.save();
            // A bottom chair is turned half a turn about a point size / 2 below the row's top, so
            // after rotating it occupies the top of its row, against the box.
            p.translate(box.center().x(), row.top() + size / 2);
            p.rotate(180);
            table_icons::paintChair(p, QRectF(-size / 2, -size / 2, size, size), color);
            p.restore();
        }
    }
}

void TableCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps 4 clear on the left and right for the chairs, the box and its border.
    const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
    const int top = topChairs();
    const int bottom = bottomChairs();
    const double topHeight = top > 0 ? kChairSize : kEmptyRow;
    const double bottomHeight = bottom > 0 ? kChairSize : kEmptyRow;
    paintChairRow(p, QRectF(area.left(), area.top(), area.width(), kChairSize), top, true);
    paintChairRow(p, QRectF(area.left(), area.bottom() - kChairSize, area.width(), kChairSize), bottom, false);

    const QColor ink = theme::tableStatusInk(table_.status);
    // The box fills the space between the rows and overlaps each by 2 so that the chairs touch it.
    // On a 160 card with both rows it starts at y 28 and is 160 - 60 + 4 = 104 tall.
    const QRectF box(area.left(), area.top() + topHeight - 2, area.width(), area.height() - topHeight - bottomHeight + 4);
    // A faint shadow under the box.
    p.setPen(Qt::NoPen);
    // The shadow is the box shifted 3 down, and it darkens from 20 to 34 while the mouse is over
    // the card.
    p.setBrush(theme::shadow(underMouse() ? 34 : 20));
    p.drawRoundedRect(box.translated(0, 3), theme::radiusCard, theme::radiusCard);
    p.setBrush(theme::tableStatusGround(table_.status));
    // The 2-wide border is drawn inset by 1 so that it stays inside the box. It turns to the
    // notice colour in edit mode.
    p.setPen(QPen(editMode_ ? theme::notice() : withOpacity(ink, 0.5), 2));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), theme::radiusCard, theme::radiusCard);

    QFont nameFont = font();
    nameFont.setPixelSize(theme::textBody);
    nameFont.setBold(true);
    const QFontMetricsF nameMetrics(nameFont);
    const QString chip = orderChipText();
    constexpr double markHeight = 20;
    // The name and the mark below it (the chip or the icon, both 20 tall) are centred on the box
    // as one block, 6 apart.
    const double blockHeight = nameMetrics.height() + 6 + markHeight;
    double y = box.center().y() - blockHeight / 2;
    p.setFont(nameFont);
    p.setPen(withOpacity(ink, 0.9));
    // In edit mode the name keeps clear of the badge in the corner (on both sides, so it stays centred).
    const double nameInset = editMode_ ? 34 : 8;
    const QRectF nameRect(box.left() + nameInset, y, box.width() - 2 * nameInset, nameMetrics.height());
    // A name too long for the inset rectangle is cut with an ellipsis.
    p.drawText(nameRect, Qt::AlignCenter, nameMetrics.elidedText(table_.name, Qt::ElideRight, nameRect.width()));
    y += nameMetrics.height() + 6;
    if (!chip.isEmpty()) {
        QFont chipFont = font();
        chipFont.setPixelSize(theme::textTiny);
        chipFont.setBold(true);
        const QFontMetricsF chipMetrics(chipFont);
        // The pill is 8 wider than its text on each side, and its radius of half of 20 makes the
        // ends round.
        const double w = chipMetrics.horizontalAdvance(chip) + 16;
        const QRectF pill(box.center().x() - w / 2, y, w, markHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(pill, markHeight / 2, markHeight / 2);
        p.setPen(theme::onFill());
        p.setFont(chipFont);
        p.drawText(pill, Qt::AlignCenter, chip);
    } else {
        table_icons::paintRestaurant(p, QRectF(box.center().x() - 10, y, 20, 20), ink);
    }

    if (const QString seats = seatCountText(); !seats.isEmpty()) {
        QFont seatFont = font();
        seatFont.setPixelSize(theme::textTiny);
        seatFont.setBold(true);
        p.setFont(seatFont);
        p.setPen(withOpacity(ink, 0.9));
        // Bottom left, beside the centred mark and clear of the name and the edit badge.
        const QRectF seatRect(box.left() + 8, box.bottom() - 22, box.width() / 2 - 20, 14);
        p.drawText(seatRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(seatFont).elidedText(seats, Qt::ElideRight, seatRect.width()));
    }

    if (editMode_) {
        // The badge is a 24 circle placed 6 from the box's top and right, which is why the name is
        // inset 34 on both sides in edit mode.
        const QRectF badge(box.right() - 30, box.top() + 6, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::shadow(30));
        p.drawEllipse(badge.translated(0, 1));
        p.setBrush(theme::surface());
        p.drawEllipse(badge);
        table_icons::paintEdit(p, badge.adjusted(5, 5, -5, -5), theme::notice());
    }
}

} // namespace tillora

/*
 * Paints the total and actions cells of the bills table by hand and turns a left click on the
 * drawn Details button into detailsClicked with the page row. Every other column goes straight to
 * the standard delegate. The constructor reads the currency once from MainDB and renders its sign
 * pixmap at the application's pixel ratio, so paint only blits it. paint and editorEvent both use
 * detailsRect, so the clickable area is exactly the outline that is drawn.
 */
#include "screens/sales/bill_table_delegate.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "app/currency_glyphs.h"
#include "components/common/currency.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "screens/sales/bill_data_source.h"

namespace tillora {

// When forCurrencyCode finds no sign, sign_ stays null and paint writes the code as text instead.
// For a sign other than the two named ones the gap becomes 0, so the default of 3 stands only when
// there is no sign, and paint then never reads it.
BillTableDelegate::BillTableDelegate(QObject *parent) : QStyledItemDelegate(parent), code_(MainDB::currency()) {
    if (const auto sign = CurrencyGlyphs::forCurrencyCode(code_)) {
        sign_ = CurrencyGlyphs::pixmap(*sign, theme::textCaption, theme::textDark(), qApp->devicePixelRatio());
        gap_ = *sign == CurrencyGlyphs::Sign::rial ? 15 : *sign == CurrencyGlyphs::Sign::dirham ? 3 : 0;
    }
}

QRect BillTableDelegate::detailsRect(const QRect &cell) {
    // A 76 by 30 box, vertically centred on the cell. For a 44 px row at top 0, center().y() is
    // 21, so the box spans y 6 to 35.
    return QRect(cell.left() + kTextInset, cell.center().y() - 15, 76, 30);
}

void BillTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (index.column() != BillDataSource::total && index.column() != BillDataSource::actions) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The copy has its text cleared, so the base paint draws the row's background, alternate
    // colour and state without drawing the cell's own text under the custom drawing.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index); // the row's background
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.column() == BillDataSource::total) {
        QFont font = option.font;
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme::textDark());
        int x = option.rect.left() + kTextInset;
        if (!sign_.isNull()) {
            const QSize size = sign_.deviceIndependentSize().toSize();
            painter->drawPixmap(QPoint(x, option.rect.center().y() - size.height() / 2), sign_);
            // The amount starts after the sign's width, its gap and a fixed 3 px.
            x += size.width() + gap_ + 3;
        } else {
            const QString code = code_ + QLatin1Char(' ');
            painter->drawText(QRect(x, option.rect.top(), option.rect.width(), option.rect.height()), Qt::AlignVCenter, code);
            x += painter->fontMetrics().horizontalAdvance(code);
        }
        // The amount comes from kTotalRole, because the model gives this column no display text.
        const QString amount = formatCurrencyAmount(index.data(BillPageModel::kTotalRole).toString());
        painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()), Qt::AlignVCenter, amount);
    } else {
        // The half-pixel inset puts the 1 px pen on pixel centres, so the antialiased outline
        // stays sharp.
        const QRectF button = QRectF(detailsRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(theme::brand(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(button, theme::radiusTag, theme::radiusTag);
        QFont font = option.font;
        font.setWeight(QFont::DemiBold);
        font.setPixelSize(theme::textCaption);
        painter->setFont(font);
        painter->setPen(theme::brand());
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("Details"));
    }
    painter->restore();
}

bool BillTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    // Only a left-button release inside the button counts. Returning true consumes the event;
    // anything else goes to the default handling.
    if (index.column() == BillDataSource::actions && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && detailsRect(option.rect).contains(mouse->position().toPoint())) {
            // The row is the row of the current page; the receiver maps it to a source row.
            emit detailsClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace tillora

/*
 * Builds the figure cards and chart cards of the overview. A SummaryCard shows a title over a
 * Currency amount beside a 48-pixel icon tile tinted with the accent at alpha 30. chartContainer
 * wraps a given chart in a card with a title and subtitle and takes it over as a child.
 */
#include "screens/reports/summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "utils/formatting.h"

namespace tillora {

SummaryCard::SummaryCard(const QString &titleText, double amount, const QIcon &icon, const QColor &accent, QWidget *parent)
    : QFrame(parent) {
    // Styled by a property: callers name each card.
    setProperty("summaryCard", true);
    // The selector matches only frames with the summaryCard property, so child frames inside the
    // card keep their own look; the @ names are passed through theme::sheet.
    setStyleSheet(theme::sheet(QStringLiteral("QFrame[summaryCard=\"true\"] { background: @surface; border: 1px solid @border;"
                                              " border-radius: @radiusCard; }")));
    setMinimumHeight(96);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    title_ = text(titleText, {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textBody}, this);
    title_->setObjectName(QStringLiteral("cardTitle"));
    texts->addWidget(title_);
    // The amount is formatted with formatNumberToFixed before Currency shows it.
    amount_ = new Currency(formatNumberToFixed(amount).toString(), theme::textDark(), theme::textFigure, theme::textHeading, 700, this);
    amount_->setObjectName(QStringLiteral("cardAmount"));
    texts->addWidget(amount_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    auto *square = new QLabel(this);
    square->setObjectName(QStringLiteral("cardIcon"));
    square->setFixedSize(48, 48);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(icon.pixmap(26, 26));
    QColor tint = accent;
    tint.setAlpha(30);
    square->setStyleSheet(theme::iconTileSheet(tint));
    row->addWidget(square, 0, Qt::AlignVCenter);
}

QString SummaryCard::titleText() const { return title_->text(); }
// Reads Currency's amount label, so it returns the formatted text, not the number.
QString SummaryCard::amountText() const { return amount_->amountLabel()->text(); }

QFrame *chartContainer(const QString &titleText, const QString &subtitle, QWidget *chart, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("chartContainer"));
    theme::setLook(card, theme::Look::card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 12);
    column->setSpacing(2);
    column->addWidget(title(titleText, {.color = theme::brand(), .size = theme::textTitle}, card));
    column->addWidget(text(subtitle, {.color = theme::textGrey(), .size = theme::textCaption}, card));
    column->addSpacing(8);
    // The chart is reparented to the card, so a chart passed without a parent is owned and deleted
    // with the card.
    chart->setParent(card);
    column->addWidget(chart);
    return card;
}

} // namespace tillora

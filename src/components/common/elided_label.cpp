/*
 * A plain-text label that draws its text cut with an ellipsis to fit its width. It may shrink to
 * one ellipsis wide, while its height stays fixed.
 */
#include "components/common/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace tillora {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    // The minimum width is one ellipsis plus the margins, so layouts can squeeze the label below
    // its full text width.
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + contentsMargins().left() +
                  contentsMargins().right());
    return size;
}

QString ElidedLabel::shownText() const {
    // The elision is recomputed from the current contents width at each call.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The text is painted through the style instead of QLabel's own painting, so only the elided
    // text is ever drawn.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace tillora

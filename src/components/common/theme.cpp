#include "components/common/theme.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace tillora::theme {

QFont displayFont(double pixelSize, int weight) {
    QFont font(displayFamily());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

QString css(const QColor &color) {
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

void fillWithPageGround(QWidget *page) {
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, pageGround());
    page->setPalette(p);
}

void paintTintedCard(QWidget *card) {
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = brand();
    fill.setAlpha(card->underMouse() ? 40 : 24);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(card->rect()), 12, 12);
}

} // namespace tillora::theme

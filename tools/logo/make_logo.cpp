// Draws the Tillora logo: a receipt coming out of a till, then the name, in the brand colour on a
// transparent ground. Drawn at twice the 60-pixel height it is shown at.
#include <cstdio>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/brand_theme.h"

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tillora-make-logo OUT.png\n");
        return 2;
    }
    const QColor brand = QColor::fromRgba(tillora::kBrandColor);
    const QColor light = QColor::fromRgbF(0.86, 0.95, 0.90);
    QImage img(400, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The receipt: a paper strip with a torn (zigzag) bottom edge and printed lines.
    QPainterPath paper;
    const qreal left = 30, right = 82, top = 6, bottom = 78;
    paper.moveTo(left, top);
    paper.lineTo(right, top);
    paper.lineTo(right, bottom);
    const int teeth = 5;
    const qreal step = (right - left) / teeth;
    for (int i = 0; i < teeth; ++i) {
        paper.lineTo(right - step * (i + 0.5), bottom - 7);
        paper.lineTo(right - step * (i + 1), bottom);
    }
    paper.closeSubpath();
    p.setPen(QPen(brand, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(light);
    p.drawPath(paper);
    p.setPen(QPen(brand, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(left + 10, top + 16 + i * 14), QPointF(right - (i == 2 ? 22 : 10), top + 16 + i * 14));

    // The till: a solid body with a slot the receipt comes out of and a drawer line.
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    p.drawRoundedRect(QRectF(10, 66, 92, 46), 10, 10);
    p.setBrush(light);
    p.drawRoundedRect(QRectF(24, 76, 64, 6), 3, 3);
    p.drawRoundedRect(QRectF(46, 96, 20, 6), 3, 3);

    // The name.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(74);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(font);
    p.setPen(brand);
    p.drawText(QRectF(118, 0, 282, 120), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tillora"));
    p.end();

    if (!img.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

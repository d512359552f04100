/*
 * Draws a faint full ring with a 100-degree arc that a timer advances while the widget is shown,
 * so a hidden spinner gets no timer ticks.
 */
#include "components/common/activity_spinner.h"

#include <algorithm>

#include <QPainter>

namespace tillora {

ActivitySpinner::ActivitySpinner(const QColor &color, int diameter, QWidget *parent) : QWidget(parent), color_(color) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At 24 degrees every 40 ms, one turn takes 15 ticks, or 600 ms; the modulo keeps angle_
        // between 0 and 336.
        angle_ = (angle_ + 24) % 360;
        update();
    });
}

void ActivitySpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the width (22 wide gives about 2.44) but is never below 2. The box is
    // inset by half a stroke so the pen stays inside the widget.
    const qreal stroke = std::max(2.0, width() / 9.0);
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor track = color_;
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree and counterclockwise, so the negated start makes
    // the arc turn clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

void ActivitySpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tillora

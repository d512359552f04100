/*
 * Paints the add-on switch as a rounded track and a round knob: a brand fill with the knob at the
 * right end when on, a grey outline with the knob at the left end when off.
 */
#include "screens/more/addons/toggle_switch.h"

#include <QPainter>

#include "components/common/theme.h"

namespace tillora {

ToggleSwitch::ToggleSwitch(bool on, QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    p.setPen(isOn() ? Qt::NoPen : QPen(theme::textGrey(), 1.5));
    p.setBrush(isOn() ? theme::brand() : theme::keyFill());
    p.drawRoundedRect(track, radius, radius);
    // The knob is 6 px shorter than the track when on and 10 px when off; the fixed 26 px height
    // minus the 1 px inset gives a 24 px track, so the knob is 18 or 14 px.
    const double knob = isOn() ? track.height() - 6 : track.height() - 10;
    const double cx = isOn() ? track.right() - radius : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(isOn() ? theme::onFill() : theme::textGrey());
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
}

} // namespace tillora

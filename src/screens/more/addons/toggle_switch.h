#pragma once

#include <QAbstractButton>

namespace tillora {

// An on/off switch that does not move by itself: a tap asks for the other value through
// changeRequested, and the owner moves it with setOn once the change is stored.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool on = false, QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QSize sizeHint() const override { return {46, 26}; }

signals:
    void changeRequested(bool value);

protected:
    void nextCheckState() override { emit changeRequested(!isChecked()); }
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tillora

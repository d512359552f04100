#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "components/common/theme.h"

namespace tillora {

// A small turning arc that says "working"; it only runs while it is visible.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(const QColor &color = theme::onFill(), int diameter = 22, QWidget *parent = nullptr);
    bool isSpinning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    QTimer timer_;
    int angle_ = 0;
};

} // namespace tillora

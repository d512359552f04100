#pragma once

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

namespace tillora {

// The longest the UI thread went without turning its event loop: a 2 ms timer ticks on it, and the
// longest gap between two ticks (or between start() and the first, or the last and stop()) is
// the longest block. What it times includes the timer's own 2 ms. QtCore only: the benchmarks use
// it, and the program's start-up reports it when asked (TILLORA_PROBE_UI_BLOCKS).
class UiBlockProbe {
public:
    UiBlockProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        worst_ = 0;
        worstEnd_ = 0;
        timer_.start();
    }
    // The longest block since start(), in milliseconds.
    double stop() {
        tick();
        timer_.stop();
        return double(worst_) / 1e6;
    }
    // When the longest block ended, in milliseconds since start(): which step it was.
    double worstEndedAt() const { return double(worstEnd_) / 1e6; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        if (now - last_ > worst_) {
            worst_ = now - last_;
            worstEnd_ = now;
        }
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, worst_ = 0, worstEnd_ = 0;
};

} // namespace tillora

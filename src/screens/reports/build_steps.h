#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

namespace tillora {

// Runs a build one step per turn of the event loop, each step after the events already waiting
// (input, paints, timers), so a page that takes tens of milliseconds to make never holds the UI
// thread that long in one piece. Steps not yet run are dropped by the next start(), by drop() and
// with the owner; a step never runs inside start().
class BuildSteps : public QObject {
public:
    explicit BuildSteps(QObject *parent = nullptr);

    void start(std::vector<std::function<void()>> steps);
    void drop();
    bool running() const { return !steps_.empty(); }

private:
    void runNext();

    // A zero timer, not a posted call: posted calls run back to back before any timer, which
    // would make the steps one block again.
    QTimer turn_;
    std::deque<std::function<void()>> steps_;
};

} // namespace tillora

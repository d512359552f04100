#include "screens/reports/build_steps.h"

namespace tillora {

BuildSteps::BuildSteps(QObject *parent) : QObject(parent) {
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &BuildSteps::runNext);
}

void BuildSteps::start(std::vector<std::function<void()>> steps) {
    steps_.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
    if (running()) turn_.start();
    else turn_.stop();
}

void BuildSteps::drop() {
    steps_.clear();
    turn_.stop();
}

void BuildSteps::runNext() {
    if (steps_.empty()) return;
    // Taken out first: a step may start another build or drop this one.
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    if (!steps_.empty()) turn_.start();
    step();
}

} // namespace tillora

#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QFuture>

#include "kevra/binary/frame.h"
#include "kevra/box_events.h"

namespace kevra {

// A broadcast stream of box events with asynchronous delivery: an event reaches the listeners on a
// later turn of the event loop, each listener getting the events in the order they were added.
// A listener gets only the events added after it subscribed.
class ChangeNotifier {
public:
    ChangeNotifier();
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;

    void notify(const Frame &frame);
    void add(BoxEvent event);
    Subscription listen(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone = {});
    // Ends the stream after the events already added have been delivered.
    QFuture<void> close();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kevra

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QFuture>

#include "kevra/binary/frame.h"

namespace kevra {

// A change notice of a box: the key and its new value; a deletion carries no value.
struct BoxEvent {
    Key key;
    Value value;

    friend bool operator==(const BoxEvent &a, const BoxEvent &b) { return a.key == b.key && a.value == b.value; }
    friend bool operator!=(const BoxEvent &a, const BoxEvent &b) { return !(a == b); }
    size_t hash() const { return 0x2f8a91c3u ^ key.hash() ^ value.hash(); }
};

class ChangeNotifier;

// A listener's registration on a notifier; cancelled when it is destroyed.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription &&o) noexcept;
    Subscription &operator=(Subscription &&o) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    bool isActive() const;

private:
    friend class ChangeNotifier;
    Subscription(std::weak_ptr<void> state, uint64_t id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<void> state_;
    uint64_t id_ = 0;
};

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

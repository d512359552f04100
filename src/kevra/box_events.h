#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "kevra/key.h"
#include "kevra/value.h"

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

} // namespace kevra

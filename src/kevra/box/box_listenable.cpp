/*
 * Keeps one watch on the box while any callback from addListener or any connection to changed()
 * exists, and cancels it once both are gone. Events from the watch pass through onEvent, which
 * drops keys outside the optional filter, runs every callback, then emits changed().
 */
#include "kevra/box/box_listenable.h"

#include <QMetaMethod>

namespace kevra {

BoxListenable::BoxListenable(BoxPtr box, std::optional<std::vector<Key>> keys, QObject *parent)
    : QObject(parent), box_(std::move(box)) {
    if (keys) keys_.emplace(keys->begin(), keys->end());
}

BoxListenable::~BoxListenable() = default;

int BoxListenable::addListener(std::function<void()> listener) {
    const int id = nextId_++;
    const bool first = listeners_.empty() && signalConnections_ == 0;
    // The watch is made before the callback is stored, so a watch that throws leaves listeners_
    // unchanged.
    if (first) subscription_ = box_->watch([this](const BoxEvent &e) { onEvent(e); });
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void BoxListenable::removeListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == id) {
            listeners_.erase(it);
            break;
        }
    updateSubscription();
}

void BoxListenable::connectNotify(const QMetaMethod &signal) {
    if (signal != QMetaMethod::fromSignal(&BoxListenable::changed)) return;
    if (listeners_.empty() && signalConnections_ == 0) subscription_ = box_->watch([this](const BoxEvent &e) { onEvent(e); });
    ++signalConnections_;
}

void BoxListenable::disconnectNotify(const QMetaMethod &signal) {
    // An invalid method means every connection went at once.
    if (signal.isValid() && signal != QMetaMethod::fromSignal(&BoxListenable::changed)) return;
    // Floored at zero: a negative count would never equal zero, and the watch would then stay
    // active after the last disconnect.
    signalConnections_ = signal.isValid() ? std::max(0, signalConnections_ - 1) : 0;
    updateSubscription();
}

void BoxListenable::updateSubscription() {
    if (listeners_.empty() && signalConnections_ == 0) subscription_.cancel();
}

void BoxListenable::onEvent(const BoxEvent &event) {
    if (keys_ && !keys_->count(event.key)) return;
    // A copy is iterated so that a callback that adds or removes listeners cannot invalidate the
    // loop.
    const auto listeners = listeners_;
    for (const auto &l : listeners) l.second();
    emit changed();
}

} // namespace kevra

/*
 * Queues box change events and hands them to listeners later, from the application's event loop.
 * Each event takes a sequence number, and a listener starts at the number current when it
 * listened, so it never sees an event added before it joined, even when delivery comes later.
 * Subscription holds only a weak pointer to the shared State and a listener id, so it can outlive
 * the notifier. close() lets queued events go out first, then calls each remaining onDone and
 * settles every close future.
 */
#include "kevra/index/change_notifier.h"

#include <QCoreApplication>

#include "kevra/future.h"

namespace kevra {

struct ChangeNotifier::State : std::enable_shared_from_this<ChangeNotifier::State> {
    struct Listener {
        uint64_t id;
        uint64_t fromSeq;
        std::function<void(const BoxEvent &)> onEvent;
        std::function<void()> onDone;
    };
    std::vector<Listener> listeners;
    std::deque<std::pair<uint64_t, BoxEvent>> pending;
    uint64_t nextSeq = 0;
    uint64_t nextId = 1;
    bool scheduled = false;
    bool closed = false;
    bool done = false;
    std::vector<Completion<void>> closeWaiters;

    void schedule() {
        if (scheduled) return;
        scheduled = true;
        // Weak, so a delivery queued after the notifier is gone does nothing.
        std::weak_ptr<State> weak = shared_from_this();
        auto run = [weak] {
            if (auto s = weak.lock()) s->deliver();
        };
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
        else
            scheduled = false; // no event loop: nothing can be delivered
    }

    Listener *find(uint64_t id) {
        for (auto &l : listeners)
            if (l.id == id) return &l;
        return nullptr;
    }

    void deliver() {
        scheduled = false;
        auto self = shared_from_this(); // a listener may drop the notifier's owner
        while (!pending.empty()) {
            auto [seq, event] = std::move(pending.front());
            pending.pop_front();
            // Ids are collected first and each is looked up again, because a callback may cancel
            // listeners or add ones that reallocate the vector.
            std::vector<uint64_t> ids;
            ids.reserve(listeners.size());
            for (const auto &l : listeners)
                if (l.fromSeq <= seq) ids.push_back(l.id);
            for (uint64_t id : ids) {
                Listener *l = find(id);
                if (!l) continue; // cancelled by an earlier listener of this round
                // Copied so the callback survives its listener being erased while it runs.
                auto fn = l->onEvent;
                fn(event);
            }
        }
        if (closed && !done) {
            done = true;
            // Moved out so that a listener cancelled or added by an onDone does not disturb this
            // loop.
            auto finished = std::move(listeners);
            listeners.clear();
            for (auto &l : finished)
                if (l.onDone) l.onDone();
            for (auto &waiter : closeWaiters) waiter.succeed();
            closeWaiters.clear();
        }
    }
};

Subscription::Subscription(Subscription &&o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }

Subscription &Subscription::operator=(Subscription &&o) noexcept {
    if (this != &o) {
        cancel();
        state_ = std::move(o.state_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void Subscription::cancel() {
    // Erasing the entry drops its onDone too, so a cancelled listener is not told when the
    // notifier closes.
    if (auto s = std::static_pointer_cast<ChangeNotifier::State>(state_.lock())) {
        auto &ls = s->listeners;
        for (auto it = ls.begin(); it != ls.end(); ++it)
            if (it->id == id_) {
                ls.erase(it);
                break;
            }
    }
    state_.reset();
    id_ = 0;
}

bool Subscription::isActive() const {
    auto s = std::static_pointer_cast<ChangeNotifier::State>(state_.lock());
    return s && s->find(id_) != nullptr;
}

ChangeNotifier::ChangeNotifier() : state_(std::make_shared<State>()) {}
ChangeNotifier::~ChangeNotifier() = default;

// A deleted frame is reported with a null Value.
void ChangeNotifier::notify(const Frame &frame) { add(BoxEvent{frame.key, frame.deleted ? Value() : frame.value()}); }

void ChangeNotifier::add(BoxEvent event) {
    State &s = *state_;
    if (s.closed) return;
    // The number is used up even with no listener, so a later listener's fromSeq still lies past
    // this event.
    const uint64_t seq = s.nextSeq++;
    // Nobody can receive an event that is added while there is no listener.
    if (s.listeners.empty()) return;
    s.pending.emplace_back(seq, std::move(event));
    s.schedule();
}

Subscription ChangeNotifier::listen(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone) {
    State &s = *state_;
    const uint64_t id = s.nextId++;
    // Once delivery has finished, a new listener is told it is done at once and gets an empty
    // Subscription.
    if (s.done) {
        if (onDone) onDone();
        return Subscription();
    }
    s.listeners.push_back({id, s.nextSeq, std::move(onEvent), std::move(onDone)});
    return Subscription(std::weak_ptr<void>(std::static_pointer_cast<void>(state_)), id);
}

QFuture<void> ChangeNotifier::close() {
    State &s = *state_;
    Completion<void> waiter;
    QFuture<void> f = waiter.future();
    if (s.done) {
        waiter.succeed();
        return f;
    }
    s.closed = true;
    s.closeWaiters.push_back(waiter);
    s.schedule();
    // Without an application, schedule() leaves the flag unset, so the queue is flushed and done
    // is reported before this returns.
    if (!s.scheduled) s.deliver(); // no event loop to wait for
    return f;
}


} // namespace kevra

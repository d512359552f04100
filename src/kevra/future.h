#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

namespace kevra {

// Runs then(future) on context's thread, from its event loop, once the future has finished. Unlike
// QFuture::then, any number may wait on one future: a second then() on a future replaces the first,
// so a future that is shared (an opening under way, a close) is waited on here.
template <typename T, typename F>
void whenFinished(QFuture<T> future, QObject *context, F then) {
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, then]() mutable {
        watcher->deleteLater();
        then(watcher->future());
    });
    watcher->setFuture(future);
}

// The error a finished future holds, or none (also when it was cancelled without one).
template <typename T>
std::exception_ptr exceptionOf(QFuture<T> future) {
    try {
        future.waitForFinished(); // rethrows a stored error
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A started promise to hand to callbacks. Copies share one promise (settling is const: it changes
// the shared promise, not the handle). Only the first settling (a
// value, an error, or done) counts and says so by returning true; later ones are ignored, so a
// callback heard twice cannot finish it twice. When the last copy goes unsettled, the future is
// cancelled.
template <typename T>
class Completion {
public:
    Completion() : state_(std::make_shared<State>()) { state_->promise.start(); }

    QFuture<T> future() const { return state_->promise.future(); }
    bool isSettled() const { return state_->settled.load(); }

    bool succeed() const
        requires std::is_void_v<T>
    {
        if (!claim()) return false;
        state_->promise.finish();
        return true;
    }

    template <typename V>
        requires(!std::is_void_v<T>)
    bool succeed(V &&value) const {
        if (!claim()) return false;
        state_->promise.addResult(std::forward<V>(value));
        state_->promise.finish();
        return true;
    }

    bool fail(std::exception_ptr error) const {
        if (!claim()) return false;
        state_->promise.setException(std::move(error));
        state_->promise.finish();
        return true;
    }

    template <typename E>
        requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>)
    bool fail(const E &error) const {
        return fail(std::make_exception_ptr(error));
    }

    // For the store's done-callbacks: failed with the error, done when there is none.
    bool settle(std::exception_ptr error) const
        requires std::is_void_v<T>
    {
        return error ? fail(std::move(error)) : succeed();
    }

    // Settles with what work() gives, or with what it throws.
    template <typename F>
    bool settleFrom(F &&work) const {
        try {
            if constexpr (std::is_void_v<T>) {
                std::forward<F>(work)();
            } else {
                return succeed(std::forward<F>(work)());
            }
        } catch (...) {
            return fail(std::current_exception());
        }
        if constexpr (std::is_void_v<T>) return succeed();
    }

    // Settles as `source` does, once it has finished, on the UI thread. Any number of completions
    // may follow one future.
    void follow(QFuture<T> source) const {
        whenFinished(source, QCoreApplication::instance(), [self = *this](QFuture<T> done) {
            self.settleFrom([&] {
                if constexpr (std::is_void_v<T>)
                    done.waitForFinished(); // rethrows a stored error
                else
                    return done.result();
            });
        });
    }

private:
    struct State {
        QPromise<T> promise;
        std::atomic<bool> settled{false};
    };
    bool claim() const { return !state_->settled.exchange(true); }

    std::shared_ptr<State> state_;
};

// Already finished futures, with an error or a value.
template <typename T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> p;
    p.start();
    p.setException(error);
    p.finish();
    return p.future();
}

template <typename T, typename E, std::enable_if_t<!std::is_same_v<std::decay_t<E>, std::exception_ptr>, int> = 0>
QFuture<T> failedFuture(const E &error) {
    return failedFuture<T>(std::make_exception_ptr(error));
}

inline QFuture<void> readyFuture() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

// Runs the event loop until the future has finished, then gives its result or throws its error.
// For code that must wait on the UI thread (start-up, tests); screens connect to the future instead.
template <typename T>
T await(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished(); // rethrows a stored error
    } else {
        return future.result();
    }
}

} // namespace kevra

#pragma once

#include <exception>
#include <memory>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QPromise>

namespace kevra {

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

#pragma once

#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>

namespace tillora {

// The one way to continue a future on the UI thread from a screen.
//
// Guard rule: `then` runs on the UI thread once the future has finished, and only if `guard` is
// still alive then; if the guard has been deleted, the continuation is not run (and captures
// nothing that could dangle). The continuation receives the finished future; read its outcome with
// failureOf() or result(), never takeResult(): a worker may still hold the future's promise, and a
// promise let go of after its result was taken runs this continuation again, on nothing (a crash).
// Nothing is waited for here: no nested event loop, no blocking.
//
// Pass the widget whose state the continuation touches as the guard. Work that must finish whatever
// happens to the screen (a message after a stored sale) belongs below the widgets, not here.
template <typename T, typename F>
void whenDone(const QObject *guard, QFuture<T> future, F &&then) {
    QPointer<const QObject> alive(guard);
    future.then(QCoreApplication::instance(),
                [alive, fn = std::forward<F>(then)](QFuture<T> done) mutable {
                    if (!alive) return;
                    fn(std::move(done));
                });
}

// The same for work that holds no widget: runs on the UI thread whatever happens to the screens.
template <typename T, typename F>
void onUiThread(QFuture<T> future, F &&then) {
    future.then(QCoreApplication::instance(),
                [fn = std::forward<F>(then)](QFuture<T> done) mutable { fn(std::move(done)); });
}

} // namespace tillora

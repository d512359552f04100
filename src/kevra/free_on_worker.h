#pragma once

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace kevra {

// Runs free() on a thread of the pool: letting go of hundreds of thousands of parts waits on memory
// at each, too long for the UI thread. Runs it here when no application runs on this thread: at
// exit the pool may be gone, and a worker may as well free what it holds itself.
inline void freeOnWorker(std::function<void()> free) {
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QThreadPool::globalInstance()->start(std::move(free));
    else
        free();
}

} // namespace kevra

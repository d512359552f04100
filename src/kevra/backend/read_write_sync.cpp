#include "kevra/backend/read_write_sync.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace kevra {

struct ReadWriteSync::State : std::enable_shared_from_this<ReadWriteSync::State> {
    struct Item {
        Task task;
        Done done;
    };
    std::deque<Item> queue;
    bool scheduled = false;
    bool running = false;
    std::unique_ptr<QTimer> timer;

    void enqueue(Item item) {
        queue.push_back(std::move(item));
        schedule();
    }

    ~State() {
        // The last handle of a box may go on a worker; the timer belongs to the application's thread.
        if (timer && timer->thread() != QThread::currentThread()) timer.release()->deleteLater();
    }

    void schedule() {
        if (scheduled) return;
        scheduled = true;
        std::weak_ptr<State> weak = shared_from_this();
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            // A zero timer of this thread's own: a posted event wakes the event loop through a pipe,
            // two system calls for every write awaited one at a time.
            if (!timer) {
                timer = std::make_unique<QTimer>();
                timer->setSingleShot(true);
                timer->setInterval(0);
                QObject::connect(timer.get(), &QTimer::timeout, [weak] {
                    if (auto s = weak.lock()) s->drain();
                });
            }
            timer->start();
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (auto s = weak.lock()) s->drain();
            },
            Qt::QueuedConnection);
    }

    void drain() {
        scheduled = false;
        // A completion that waits on the event loop must not start the next task inside this one.
        if (running) {
            schedule();
            return;
        }
        auto self = shared_from_this();
        running = true;
        while (!queue.empty()) {
            Item item = std::move(queue.front());
            queue.pop_front();
            std::exception_ptr error;
            try {
                item.task();
            } catch (...) {
                error = std::current_exception();
            }
            if (item.done) item.done(error);
        }
        running = false;
    }
};

ReadWriteSync::ReadWriteSync() : state_(std::make_shared<State>()) {}
ReadWriteSync::~ReadWriteSync() = default;

// With every task run to its end before the next starts, one queue gives both orders.
void ReadWriteSync::syncWrite(Task task, Done done) { state_->enqueue({std::move(task), std::move(done)}); }
void ReadWriteSync::syncReadWrite(Task task, Done done) { state_->enqueue({std::move(task), std::move(done)}); }

} // namespace kevra

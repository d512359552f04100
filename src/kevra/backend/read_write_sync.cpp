#include "kevra/backend/read_write_sync.h"

#include <QCoreApplication>

namespace kevra {

struct ReadWriteSync::State : std::enable_shared_from_this<ReadWriteSync::State> {
    struct Item {
        Task task;
        Done done;
    };
    std::deque<Item> queue;
    bool scheduled = false;
    bool running = false;

    void enqueue(Item item) {
        queue.push_back(std::move(item));
        schedule();
    }

    void schedule() {
        if (scheduled) return;
        scheduled = true;
        std::weak_ptr<State> weak = shared_from_this();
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

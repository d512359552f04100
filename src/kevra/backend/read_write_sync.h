#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace kevra {

// Puts all file work of one box in order. Tasks run one after another on later turns of the
// event loop, in the order they were queued; exclusive tasks (compaction, clear, close) wait for
// everything queued before them and everything queued later waits for them. A task that fails
// still counts as finished; its error goes only to its own completion.
class ReadWriteSync {
public:
    using Task = std::function<void()>;
    using Done = std::function<void(std::exception_ptr)>;

    ReadWriteSync();
    ~ReadWriteSync();

    void syncWrite(Task task, Done done);
    void syncReadWrite(Task task, Done done);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kevra

#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QFuture>
#include <QPromise>

#include "kevra/future.h"

namespace tillora {

using WriteStep = std::function<QFuture<void>()>;

namespace detail {
struct WriteSequence {
    std::vector<WriteStep> steps;
    size_t next = 0;
    QPromise<void> promise;

    void fail(std::exception_ptr error) {
        promise.setException(error);
        promise.finish();
    }
};

inline void advance(const std::shared_ptr<WriteSequence> &seq) {
    while (seq->next < seq->steps.size()) {
        QFuture<void> write;
        try {
            write = seq->steps[seq->next++]();
        } catch (...) {
            seq->fail(std::current_exception());
            return;
        }
        if (write.isFinished()) {
            // Loop instead of recursing, so a long list of finished steps cannot grow the stack.
            try {
                write.waitForFinished();
            } catch (...) {
                seq->fail(std::current_exception());
                return;
            }
            continue;
        }
        write.then(QtFuture::Launch::Sync, [seq](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                seq->fail(std::current_exception());
                return;
            }
            advance(seq);
        });
        return;
    }
    seq->promise.finish();
}
} // namespace detail

// Issues each write when the one before has completed; the first failure ends the run and is the
// result. A step that throws counts as a failed write.
inline QFuture<void> runInSequence(std::vector<WriteStep> steps) {
    auto seq = std::make_shared<detail::WriteSequence>();
    seq->steps = std::move(steps);
    seq->promise.start();
    QFuture<void> result = seq->promise.future();
    detail::advance(seq);
    return result;
}

// Runs a write operation that starts with reads: a read that fails gives a failed future, as the
// write itself would, instead of throwing at the caller.
template <typename F>
QFuture<void> guardedWrite(F &&operation) {
    try {
        return std::forward<F>(operation)();
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
}

} // namespace tillora

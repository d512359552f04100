#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>

#include "kevra/future.h"

namespace tillora {

// Runs work() on a thread of the pool; its value, or what it throws, is the future's. The future
// finishes on that worker: continue it with a context (onUiThread, whenDone) to be back on the UI
// thread.
template <typename F>
auto runOnWorker(QThreadPool &pool, F work) -> QFuture<std::invoke_result_t<F &>> {
    kevra::Completion<std::invoke_result_t<F &>> done;
    pool.start([done, work = std::move(work)]() mutable { done.settleFrom(work); });
    return done.future();
}

// Once `first` has finished, back on the UI thread, runs work(its result) on a thread of the pool;
// the future settles on the UI thread with work's value. A failure of either is the future's. For
// reads that take copies of boxes on the UI thread and decode them elsewhere.
template <typename S, typename F>
auto thenOnWorker(QThreadPool &pool, QFuture<S> first, F work) -> QFuture<std::invoke_result_t<F &, S>> {
    using T = std::invoke_result_t<F &, S>;
    kevra::Completion<T> done;
    kevra::whenFinished(first, QCoreApplication::instance(), [&pool, done, work = std::move(work)](QFuture<S> f) mutable {
        try {
            done.follow(runOnWorker(pool, [taken = f.result(), work]() mutable { return work(std::move(taken)); }));
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done.future();
}

using FutureStep = std::function<QFuture<void>()>;

namespace detail {
struct Sequence {
    std::vector<FutureStep> steps;
    size_t next = 0;
    kevra::Completion<void> done;
};

inline void advance(const std::shared_ptr<Sequence> &seq) {
    while (seq->next < seq->steps.size()) {
        QFuture<void> step;
        try {
            step = seq->steps[seq->next++]();
        } catch (...) {
            seq->done.fail(std::current_exception());
            return;
        }
        if (step.isFinished()) {
            // Loop instead of recursing, so a long list of finished steps cannot grow the stack.
            if (std::exception_ptr error = kevra::exceptionOf(step)) {
                seq->done.fail(error);
                return;
            }
            continue;
        }
        step.then(QtFuture::Launch::Sync, [seq](QFuture<void> finished) {
            if (std::exception_ptr error = kevra::exceptionOf(finished)) {
                seq->done.fail(error);
                return;
            }
            advance(seq);
        });
        return;
    }
    seq->done.succeed();
}
} // namespace detail

// Starts each step when the one before has completed, on the thread that completed it; the first
// failure ends the run and is the result. A step that throws counts as a failed step.
inline QFuture<void> runInSequence(std::vector<FutureStep> steps) {
    auto seq = std::make_shared<detail::Sequence>();
    seq->steps = std::move(steps);
    QFuture<void> result = seq->done.future();
    detail::advance(seq);
    return result;
}

// Completes when every future has, on the thread that completed the last; the first failure heard
// is the result.
inline QFuture<void> allOf(const std::vector<QFuture<void>> &futures) {
    if (futures.empty()) return kevra::readyFuture();
    struct Join {
        kevra::Completion<void> done;
        size_t left = 0;
        std::exception_ptr error;
    };
    auto join = std::make_shared<Join>();
    join->left = futures.size();
    QFuture<void> result = join->done.future();
    for (const QFuture<void> &f : futures) {
        QFuture<void>(f).then(QtFuture::Launch::Sync, [join](QFuture<void> finished) {
            if (!join->error) join->error = kevra::exceptionOf(finished);
            if (--join->left > 0) return;
            join->done.settle(join->error);
        });
    }
    return result;
}

} // namespace tillora

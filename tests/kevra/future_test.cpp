/*
 * Tests the future helpers. Completion settles a promise at most once, from a value, an error, an
 * exception pointer from a store callback, or work that may throw. follow ties several Completions
 * to one shared QFuture, whenFinished runs callbacks on a context object's thread, and exceptionOf
 * pulls a stored error out of a future. outcome turns a finished future into a short string, so
 * each table-driven case compares one text.
 */
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "kevra/future.h"

using namespace kevra;

namespace {

// What a finished future holds, in one word: "value 7", "error <text>", "done", "cancelled".
template <typename T>
std::string outcome(QFuture<T> f) {
    // An unfinished future is reported at once instead of blocking in waitForFinished.
    if (!f.isFinished()) return "unfinished";
    try {
        // On a finished future with a stored exception, waitForFinished rethrows it, and the catch
        // turns it into the error text.
        f.waitForFinished();
    } catch (const std::exception &e) {
        return std::string("error ") + e.what();
    }
    if (f.isCanceled()) return "cancelled";
    if constexpr (std::is_void_v<T>)
        return "done";
    else
        return "value " + std::to_string(f.result());
}

// Several passes let events that were posted while handling events run as well.
void drainEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(CompletionTest, SettlesOnceWithWhatItWasGiven) {
    struct Case {
        const char *name;
        std::function<void(const Completion<int> &)> act;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"value", [](const Completion<int> &c) { EXPECT_TRUE(c.succeed(7)); }, "value 7"},
        {"error", [](const Completion<int> &c) { EXPECT_TRUE(c.fail(std::runtime_error("disk full"))); }, "error disk full"},
        {"work that gives", [](const Completion<int> &c) { c.settleFrom([] { return 3; }); }, "value 3"},
        {"work that throws",
         [](const Completion<int> &c) { c.settleFrom([]() -> int { throw std::runtime_error("bad row"); }); },
         "error bad row"},
        {"the first settling counts",
         [](const Completion<int> &c) {
             EXPECT_TRUE(c.succeed(1));
             EXPECT_FALSE(c.fail(std::runtime_error("late")));
             EXPECT_FALSE(c.succeed(2));
         },
         "value 1"},
        {"a copy settles the same promise", [](const Completion<int> &c) { Completion<int>(c).succeed(5); }, "value 5"},
        {"let go of unsettled", [](const Completion<int> &) {}, "cancelled"},
    };
    for (const Case &c : cases) {
        QFuture<int> f;
        {
            Completion<int> completion;
            f = completion.future();
            c.act(completion);
        }
        EXPECT_EQ(outcome(f), c.expected) << c.name;
    }
}

TEST(CompletionTest, VoidSettlesFromAStoreCallbackError) {
    Completion<void> ok, failed;
    // A null exception pointer means success, the way a store callback reports it.
    ok.settle(nullptr);
    failed.settle(std::make_exception_ptr(std::runtime_error("no space")));
    EXPECT_EQ(outcome(ok.future()), "done");
    EXPECT_EQ(outcome(failed.future()), "error no space");
    // settle returns false once the completion is already settled.
    EXPECT_FALSE(ok.settle(std::make_exception_ptr(std::runtime_error("late"))));
}

TEST(CompletionTest, SettlesOnceWhenThreadsRace) {
    Completion<int> c;
    std::atomic<int> won{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            if (c.succeed(i)) ++won;
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(won.load(), 1);
    // Exactly one of the eight threads wins, and the future holds a single result.
    EXPECT_EQ(c.future().resultCount(), 1);
}

// QFuture::then takes one continuation: a second replaces the first. Followers of a shared future
// must all hear it.
TEST(CompletionTest, ManyFollowOneSharedFutureFromTheEventLoop) {
    for (const bool fails : {false, true}) {
        QPromise<int> shared;
        shared.start();
        std::vector<Completion<int>> followers(3);
        // All three followers attach to the same future; every one of them must hear it finish.
        for (const auto &f : followers) f.follow(shared.future());
        if (fails)
            shared.setException(std::make_exception_ptr(std::runtime_error("not opened")));
        else
            shared.addResult(9);
        shared.finish();
        EXPECT_FALSE(followers[0].isSettled()) << "settled from the event loop, not at once";
        drainEvents(); // the shared future finished here, so every follower's event is queued already
        for (const auto &f : followers) EXPECT_EQ(outcome(f.future()), fails ? "error not opened" : "value 9");
    }
}

TEST(WhenFinishedTest, EveryWaiterRunsOnTheContextThread) {
    QPromise<int> shared;
    shared.start();
    QThread *ui = QThread::currentThread();
    std::vector<QThread *> ranOn;
    for (int i = 0; i < 3; ++i)
        whenFinished(shared.future(), QCoreApplication::instance(), [&](QFuture<int> f) {
            EXPECT_EQ(f.result(), 4);
            ranOn.push_back(QThread::currentThread());
        });
    // The result arrives on another thread, yet each callback must still run on the thread of the
    // context object.
    std::thread worker([&] {
        shared.addResult(4);
        shared.finish();
    });
    worker.join();
    while (ranOn.size() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    for (QThread *t : ranOn) EXPECT_EQ(t, ui);
    drainEvents();
    EXPECT_EQ(ranOn.size(), 3u) << "each waiter runs once";
}

TEST(ExceptionOfTest, NamesOnlyAStoredError) {
    QPromise<void> cancelled;
    cancelled.start();
    // Cancelling before finish gives a finished, cancelled void future that holds no error.
    cancelled.future().cancel();
    cancelled.finish();
    // exceptionOf is null both for a value and for a cancellation; only a failed future gives a
    // pointer, and it rethrows the original type.
    EXPECT_EQ(exceptionOf(readyFuture(1)), nullptr);
    EXPECT_EQ(exceptionOf(cancelled.future()), nullptr);
    const std::exception_ptr error = exceptionOf(failedFuture<int>(std::runtime_error("torn")));
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

} // namespace

/*
 * Checks the future helpers that chain work. runOnWorker runs a callable on a thread pool and
 * returns its value or its throw as a future. runInSequence starts future-returning steps one
 * after another and stops at the first failure. allOf joins futures into one. SequenceRun builds
 * steps from one-letter spellings and keeps the completions of the pending ones, so a test drives
 * the run by completing them and then reads which steps started and what failure text came out.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "kevra/future.h"
#include "utils/error_text.h"
#include "utils/future_flow.h"

namespace tillora {
namespace {

// Gives the error text of a finished future's exception, or an empty string when it holds none, so
// a success compares equal to "".
std::string failureText(QFuture<void> f) {
    const std::exception_ptr error = kevra::exceptionOf(f);
    return error ? errorText(error).toStdString() : std::string();
}

TEST(RunOnWorkerTest, GivesTheValueOrTheThrowFromAWorkerThread) {
    QThreadPool pool;
    QThread *ui = QThread::currentThread();
    QFuture<QThread *> ranOn = runOnWorker(pool, [] { return QThread::currentThread(); });
    EXPECT_NE(ranOn.result(), ui); // a worker's future may be waited on: no event tells the loop
    QFuture<int> thrown = runOnWorker(pool, []() -> int { throw std::runtime_error("unreadable sheet"); });
    EXPECT_EQ(errorText(kevra::exceptionOf(thrown)), QStringLiteral("unreadable sheet"));
    QFuture<void> done = runOnWorker(pool, [] {});
    EXPECT_EQ(failureText(done), "");
}

// Steps spelled one letter each: 'o' completes at once, 'p' completes later (when the test says),
// 'f' fails, 't' throws before it has a future.
struct SequenceRun {
    // Kinds in the order their steps were called; a step missing here never started.
    std::vector<char> started;
    // One completion per 'p' step, in start order; completing the last one lets the run go on.
    std::vector<kevra::Completion<void>> pending;

    QFuture<void> run(const std::string &spelled) {
        std::vector<FutureStep> steps;
        for (char kind : spelled)
            steps.push_back([this, kind]() -> QFuture<void> {
                started.push_back(kind);
                // The number is the count of steps started so far, so "oto" throws "thrown by step
                // 2".
                if (kind == 't') throw std::runtime_error("thrown by step " + std::to_string(started.size()));
                if (kind == 'f') return kevra::failedFuture<void>(std::runtime_error("failed step " + std::to_string(started.size())));
                if (kind == 'p') {
                    pending.emplace_back();
                    return pending.back().future();
                }
                return kevra::readyFuture();
            });
        // No step has been called yet; the lambdas are only stored until runInSequence starts
        // them.
        return runInSequence(std::move(steps));
    }
};

TEST(RunInSequenceTest, StartsEachStepAfterTheOneBeforeAndStopsAtTheFirstFailure) {
    struct Case {
        std::string steps;
        std::string started; // the steps started before the result
        std::string failure;
    };
    const std::vector<Case> cases{
        {"", "", ""},
        {"ooo", "ooo", ""},
        {"ofo", "of", "failed step 2"},
        {"oto", "ot", "thrown by step 2"},
        {"fo", "f", "failed step 1"},
        {"popo", "popo", ""},
    };
    for (const Case &c : cases) {
        SequenceRun seq;
        QFuture<void> result = seq.run(c.steps);
        // A pending step holds back the ones after it until it completes.
        while (!result.isFinished()) {
            // Only a pending step can hold the run unfinished, so the last started step must be
            // the 'p' being waited on; for "popo" this loop runs twice.
            ASSERT_FALSE(seq.pending.empty()) << c.steps;
            ASSERT_EQ(seq.started.back(), 'p') << c.steps;
            seq.pending.back().succeed();
        }
        EXPECT_EQ(std::string(seq.started.begin(), seq.started.end()), c.started) << c.steps;
        EXPECT_EQ(failureText(result), c.failure) << c.steps;
    }
}

TEST(RunInSequenceTest, APendingStepThatFailsEndsTheRun) {
    SequenceRun seq;
    QFuture<void> result = seq.run("opo");
    ASSERT_FALSE(result.isFinished());
    // Failing the pending completion ends the run before the third step starts.
    seq.pending.back().fail(std::runtime_error("write refused"));
    EXPECT_EQ(std::string(seq.started.begin(), seq.started.end()), "op");
    EXPECT_EQ(failureText(result), "write refused");
}

TEST(RunInSequenceTest, ALongRunOfFinishedStepsDoesNotGrowTheStack) {
    SequenceRun seq;
    // Every one of the 200000 steps finishes at once, so the run must start the next step without
    // the stack growing with each step before it.
    EXPECT_EQ(failureText(seq.run(std::string(200000, 'o'))), "");
    EXPECT_EQ(seq.started.size(), 200000u);
}

TEST(AllOfTest, CompletesAfterEveryFutureWithTheFirstFailureHeard) {
    // With no futures the joined future is finished at once.
    EXPECT_TRUE(allOf({}).isFinished());

    std::vector<kevra::Completion<void>> parts(3);
    QFuture<void> all = allOf({parts[0].future(), parts[1].future(), parts[2].future()});
    // Part 2 fails before part 0 does, so "box b failed" is the first failure heard, although part
    // 0 comes first in the list.
    parts[2].fail(std::runtime_error("box b failed"));
    parts[0].fail(std::runtime_error("box a failed"));
    EXPECT_FALSE(all.isFinished()) << "waits for every future, also after a failure";
    parts[1].succeed();
    EXPECT_EQ(failureText(all), "box b failed");

    std::vector<kevra::Completion<void>> fine(2);
    QFuture<void> both = allOf({fine[0].future(), fine[1].future()});
    fine[1].succeed();
    EXPECT_FALSE(both.isFinished());
    fine[0].succeed();
    EXPECT_TRUE(both.isFinished());
    EXPECT_EQ(failureText(both), "");
}

} // namespace
} // namespace tillora

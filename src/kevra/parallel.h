#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace kevra {

// The threads the store's bulk work may use: the cores this process may run on (taskset, cgroup
// cpusets), at most 8. More threads than allowed cores only take turns on them.
inline unsigned parallelCores() {
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(1u, std::min(8u, cores));
}

// How many threads to give n items, each taking at least minPerWorker of them.
inline unsigned sharesFor(size_t n, size_t minPerWorker) {
    return static_cast<unsigned>(
        std::min<size_t>(parallelCores(), std::max<size_t>(1, n / std::max<size_t>(1, minPerWorker))));
}

// Runs work(worker, begin, end) on `workers` even shares of [0, n), the calling thread taking the
// first. The first exception of a share is rethrown once every share has ended.
template <typename Work> void runShares(unsigned workers, size_t n, const Work &work) {
    if (workers == 0) return;
    std::vector<std::exception_ptr> errors(workers);
    auto share = [&](unsigned w) {
        try {
            work(w, n * w / workers, n * (w + 1) / workers);
        } catch (...) {
            errors[w] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(share, w);
    share(0);
    for (auto &t : threads) t.join();
    for (const auto &e : errors)
        if (e) std::rethrow_exception(e);
}

// Runs work(worker, piece) for pieces 0 to pieces - 1, taken in order by `workers` threads as each
// comes free, the calling thread (worker 0) among them: a thread that other processes slow down
// takes fewer pieces instead of holding up the rest, as an even share would. After each piece of
// its own, and once every thread has ended, the calling thread runs between() (the pieces ended so
// far can be used there while the others go on). The first exception of a thread is rethrown at
// the end.
template <typename Work, typename Between>
void runPieces(unsigned workers, size_t pieces, const Work &work, const Between &between) {
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(std::max(1u, workers));
    auto take = [&](unsigned w, bool caller) {
        try {
            for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
                work(w, piece);
                if (caller) between();
            }
        } catch (...) {
            errors[w] = std::current_exception();
            next.store(pieces, std::memory_order_relaxed); // the others stop after their piece
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers > 1 ? workers - 1 : 0);
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(take, w, false);
    take(0, true);
    for (auto &t : threads) t.join();
    for (const auto &e : errors)
        if (e) std::rethrow_exception(e);
    between();
}

} // namespace kevra

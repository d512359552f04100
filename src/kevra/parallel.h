#pragma once

#include <algorithm>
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

} // namespace kevra

/*
 * Hands out zeroed, huge-page-aligned anonymous memory and recycles returned blocks through one
 * process-wide store. giveHugeBlock appends a block and the time it came back to a list kept
 * oldest first, dropping the oldest when kKeptBytes would be passed. takeHugeBlock takes the
 * newest block of the exact rounded size, or maps a fresh one. Both first free blocks older than
 * kKeptSeconds, and trimLater arms one timer on the application's thread that repeats this while
 * anything is kept. Blocks are unmapped only after the mutex is released, so slow unmapping never
 * holds up other threads.
 */
#include "kevra/huge_blocks.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kevra::detail {

namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
    HugeBlock block;
    // The time the block was given back; takeOld relies on these rising along the list.
    Clock::time_point since;
};

struct Store {
    std::mutex mutex;
    std::vector<Kept> kept; // oldest first
    size_t bytes = 0;
    // Set while a trim timer is queued or waiting, so many give-backs arm only one timer.
    bool trimPlanned = false;
};

Store &store() {
    static Store *s = new Store(); // never destroyed: blocks may be given back during exit
    return *s;
}


// Maps one huge page more than asked and unmaps the slack on either side so the block starts and
// ends on a huge-page bound. For example, a 4 MB block whose 6 MB mapping starts 1 MB past a bound
// loses 1 MB at the head and 1 MB at the tail. Anonymous memory comes zeroed, so takeHugeBlock
// clears only reused blocks.
HugeBlock mapFresh(size_t size) {
#ifdef __linux__
    // Mapped with a huge page to spare and cut to huge-page bounds.
    void *map = ::mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return {};
    const auto start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start) ::munmap(map, aligned - start);
    const uintptr_t end = start + size + kHugePageBytes;
    if (end > aligned + size) ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    void *data = reinterpret_cast<void *>(aligned);
    ::madvise(data, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(data, size, MADV_POPULATE_WRITE);
#endif
    return {data, size};
#else
    void *data = std::calloc(1, size);
    return data ? HugeBlock{data, size} : HugeBlock{};
#endif
}

void unmap(const HugeBlock &block) {
#ifdef __linux__
    ::munmap(block.data, block.size);
#else
    std::free(block.data);
#endif
}

// Blocks kept too long, under the lock; freed by the caller after it.
void takeOld(Store &s, Clock::time_point now, std::vector<HugeBlock> &out) {
    size_t old = 0;
    while (old < s.kept.size() && now - s.kept[old].since > std::chrono::seconds(kKeptSeconds)) ++old;
    for (size_t i = 0; i < old; ++i) {
        out.push_back(s.kept[i].block);
        s.bytes -= s.kept[i].block.size;
    }
    s.kept.erase(s.kept.begin(), s.kept.begin() + static_cast<std::ptrdiff_t>(old));
}

void trimLater();

// On the application's thread: frees what is old, and looks again while anything is kept.
void trim() {
    Store &s = store();
    std::vector<HugeBlock> old;
    bool again;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        takeOld(s, Clock::now(), old);
        // Cleared under the same lock that the rearm below takes, so a give-back racing with this
        // trim and the trim itself cannot both arm a timer.
        s.trimPlanned = false;
        again = !s.kept.empty();
    }
    for (const HugeBlock &b : old) unmap(b);
    if (again) trimLater();
}

void trimLater() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    {
        Store &s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.trimPlanned) return;
        s.trimPlanned = true;
    }
    // Queued to the application object so the timer is started from its thread, whichever thread
    // gave the block back. Without an application, old blocks go only at the next take or give.
    QMetaObject::invokeMethod(
        app, [app] { QTimer::singleShot(std::chrono::seconds(kKeptSeconds), app, trim); }, Qt::QueuedConnection);
}

} // namespace

HugeBlock takeHugeBlock(size_t bytes, bool zeroed) {
    const size_t size = hugeBlockBytes(bytes);
    Store &s = store();
    HugeBlock found;
    std::vector<HugeBlock> old;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        takeOld(s, Clock::now(), old);
        // The newest of the size: the likeliest to be in the caches still.
        for (size_t i = s.kept.size(); i-- > 0;) {
            if (s.kept[i].block.size != size) continue;
            found = s.kept[i].block;
            s.bytes -= size;
            s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (const HugeBlock &b : old) unmap(b);
    if (!found.data) return mapFresh(size);
    // Only the first `bytes` of a reused block are cleared; a fresh mapping is zero already.
    if (zeroed) std::memset(found.data, 0, bytes);
    return found;
}

void giveHugeBlock(HugeBlock block, bool keep) {
    if (!block.data) return;
    if (!keep) {
        unmap(block);
        return;
    }
    Store &s = store();
    std::vector<HugeBlock> freed;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const Clock::time_point now = Clock::now();
        takeOld(s, now, freed);
        // A block larger than the whole allowance is never kept.
        if (block.size > kKeptBytes) {
            freed.push_back(block);
        } else {
            // The oldest make room.
            size_t drop = 0;
            // The loop ends at the latest once every kept block is dropped, because block.size is
            // at most kKeptBytes here.
            while (s.bytes + block.size > kKeptBytes) {
                freed.push_back(s.kept[drop].block);
                s.bytes -= s.kept[drop].block.size;
                ++drop;
            }
            s.kept.erase(s.kept.begin(), s.kept.begin() + static_cast<std::ptrdiff_t>(drop));
            s.kept.push_back({block, now});
            s.bytes += block.size;
        }
    }
    for (const HugeBlock &b : freed) unmap(b);
    trimLater();
}

void *mapPopulated(size_t bytes) {
#ifdef __linux__
    void *data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_WRITE
    ::madvise(data, bytes, MADV_POPULATE_WRITE);
#endif
    return data;
#else
    return std::calloc(1, bytes);
#endif
}

void unmapPopulated(void *data, size_t bytes) {
#ifdef __linux__
    if (data) ::munmap(data, bytes);
#else
    (void)bytes;
    std::free(data);
#endif
}

void dropKeptHugeBlocks() {
    Store &s = store();
    std::vector<Kept> kept;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Swapped out under the lock and unmapped after it, like every other free here.
        kept.swap(s.kept);
        s.bytes = 0;
    }
    for (const Kept &k : kept) unmap(k.block);
}

size_t keptHugeBlockBytes() {
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.bytes;
}

} // namespace kevra::detail

#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace kevra::detail {

// Memory on huge-page bounds for the store's large buffers: a loaded box file and the slabs that
// decoded values are cut from. Faulted in at once, a few faults per block instead of one per 4 KB
// page.
//
// Blocks given back are kept for a short while (at most kKeptBytes, each for kKeptSeconds) and
// handed out again for a request of their size: fresh memory is zeroed and faulted in page by
// page by the system, which on a virtual machine whose host takes freed memory back costs more
// than the work done in it, while a box read again or a read soon after another finds its memory
// ready. What is kept goes once it is old (a timer on the application's thread, when there is
// one, sees to that even when nothing more is asked).
struct HugeBlock {
    void *data = nullptr;
    size_t size = 0; // a multiple of the huge page
};

inline constexpr size_t kHugePageBytes = size_t(2) << 20;
inline constexpr size_t kKeptBytes = size_t(256) << 20;
inline constexpr int kKeptSeconds = 5;

// At least `bytes` (rounded up to huge pages), the first `bytes` of them zero when asked; a block
// with null data when the memory cannot be had.
HugeBlock takeHugeBlock(size_t bytes, bool zeroed);
// Keeps the block for a later take, or frees it: when not to be kept (memory given up on purpose)
// or when too much is kept already.
void giveHugeBlock(HugeBlock block, bool keep = true);
// Frees every kept block now.
void dropKeptHugeBlocks();
// The bytes kept now.
size_t keptHugeBlockBytes();
// The size of the block a take of `bytes` gives.
inline size_t hugeBlockBytes(size_t bytes) {
    return (std::max<size_t>(bytes, 1) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Zeroed memory of its own for a buffer below a huge page, every page faulted in by one call: heap
// memory that the system hands over page by page as it is first written costs many times more on a
// virtual machine (measured here: 2.7 ms per MB so, 0.16 ms per MB faulted in at once). Null when
// it cannot be had; given back with unmapPopulated.
void *mapPopulated(size_t bytes);
void unmapPopulated(void *data, size_t bytes);

// For containers that may grow large in one go (the index's lookup table, the lists of a load):
// from huge blocks at that size, from the heap below it.
template <typename T> struct HugeBlockAllocator {
    using value_type = T;
    HugeBlockAllocator() noexcept = default;
    template <typename U> HugeBlockAllocator(const HugeBlockAllocator<U> &) noexcept {}
    T *allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHugePageBytes) return static_cast<T *>(::operator new(bytes));
        const HugeBlock block = takeHugeBlock(bytes, false);
        if (!block.data) throw std::bad_alloc();
        return static_cast<T *>(block.data);
    }
    void deallocate(T *p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHugePageBytes) ::operator delete(p);
        else giveHugeBlock({p, hugeBlockBytes(bytes)});
    }
    template <typename U> bool operator==(const HugeBlockAllocator<U> &) const noexcept { return true; }
};

template <typename T> using HugeVector = std::vector<T, HugeBlockAllocator<T>>;

} // namespace kevra::detail

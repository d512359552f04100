#include "kevra/file_mapping.h"

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "kevra/huge_blocks.h"

namespace kevra::detail {

namespace {
#ifdef __linux__
size_t pageBytes() {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}
#endif
} // namespace

std::shared_ptr<FileMapping> FileMapping::map(int fd, size_t size) {
#ifdef __linux__
    if (fd < 0 || size == 0) return nullptr;
    // On a huge-page bound: the page cache holds much of a large file in huge pages, which the
    // mapping then maps as such, and every read of the file's bytes spares a walk of the page
    // tables (on a virtual machine, of two sets of them) for each 4 KB it touches.
    void *room = ::mmap(nullptr, size + kHugePageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(room);
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start) ::munmap(room, aligned - start);
    const uintptr_t end = start + size + kHugePageBytes;
    if (end > aligned + size) ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    // Populated at once: one call maps every page instead of a fault per page later.
    void *data = ::mmap(reinterpret_cast<void *>(aligned), size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) {
        ::munmap(reinterpret_cast<void *>(aligned), size);
        return nullptr;
    }
    return std::shared_ptr<FileMapping>(new FileMapping(static_cast<uint8_t *>(data), size));
#else
    (void)fd;
    (void)size;
    return nullptr;
#endif
}

FileMapping::~FileMapping() {
#ifdef __linux__
    if (mapped_) ::munmap(data_, mapped_);
#endif
}

void FileMapping::shrink(size_t size) {
    size_ = std::min(size_, size);
#ifdef __linux__
    const size_t page = pageBytes();
    const size_t keep = (size_ + page - 1) / page * page;
    if (keep < mapped_ && ::munmap(data_ + keep, mapped_ - keep) == 0) mapped_ = keep;
#endif
}

bool FileMapping::copyPages() {
    if (copied_.load() || mapped_ == 0) return true;
#ifdef __linux__
    // Pages a private mapping has copied on a write still go when the file is cut (the system
    // keeps a cut file's mappings from reaching past its end), so the copy is anonymous memory of
    // its own, moved over the mapping in one step: a reader meanwhile waits for the move and
    // finds the same bytes either side of it.
    void *copy = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return false;
    std::memcpy(copy, data_, size_);
    ::mprotect(copy, mapped_, PROT_READ);
    if (::mremap(copy, mapped_, mapped_, MREMAP_MAYMOVE | MREMAP_FIXED, data_) == MAP_FAILED) {
        ::munmap(copy, mapped_);
        return false;
    }
    copied_.store(true);
    return true;
#else
    return false;
#endif
}

} // namespace kevra::detail

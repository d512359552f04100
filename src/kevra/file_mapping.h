#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kevra::detail {

// The first bytes of a file, mapped read-only and private. Its pages are the page cache's (a file
// just written or read is there already), faulted in when mapped, so no fresh memory is zeroed and
// faulted in page by page for a copy. Unmapped when it goes.
//
// A mapping shows what the file holds now: the caller keeps the mapped bytes from changing (the
// file is only ever appended to past them) and from vanishing (shrink() before the file is cut
// inside the mapping; copyPages() before it is cut further).
class FileMapping {
public:
    // Null when the system maps no file here, or refuses.
    static std::shared_ptr<FileMapping> map(int fd, size_t size);
    ~FileMapping();
    FileMapping(const FileMapping &) = delete;
    FileMapping &operator=(const FileMapping &) = delete;

    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    // Lets go of the whole pages past the first `size` bytes; only while no other thread reads.
    void shrink(size_t size);
    // Turns every page into a private copy in place, from then on independent of the file; safe
    // while other threads read the bytes, which stay the same throughout. False when it cannot.
    bool copyPages();
    // Whether copyPages() has made the pages the mapping's own.
    bool copied() const { return copied_.load(); }

private:
    FileMapping(uint8_t *data, size_t size) : data_(data), size_(size), mapped_(size) {}

    uint8_t *data_;
    size_t size_;
    size_t mapped_; // the mapping's length
    std::atomic<bool> copied_{false};
};

} // namespace kevra::detail

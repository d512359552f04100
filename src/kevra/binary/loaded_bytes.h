#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <QByteArray>

#include "kevra/binary/frame.h"
#include "kevra/binary/type_registry.h"
#include "kevra/value.h"

namespace kevra {

namespace detail {
class FileMapping;
}

// The bytes of a box file as it was loaded. Frames read from it keep it alive and decode their
// values from it on first use, so opening a box costs a check of its frames, not a decoding.
//
// A box whose values are kept decoded elsewhere may release the buffer: the bytes are then read
// from the file (which holds the same bytes at the same offsets) when a value is asked for. The
// buffer is released on the box's thread only; reads on other threads go through a pin.
class LoadedBytes {
public:
    // Reads up to n bytes at the offset of the loaded file; returns how many were read.
    using Reader = std::function<size_t(void *data, size_t n, int64_t offset)>;

    // Room for size bytes, to be filled through data() before the bytes are shared. Large buffers
    // are huge-page blocks (huge_blocks.h): faulting in a big file page by page costs more than
    // reading it.
    explicit LoadedBytes(size_t size);
    // The bytes of a byte array, shared with it.
    explicit LoadedBytes(QByteArray bytes);
    // The bytes of a file mapped read-only instead of copied: the page cache holds them already,
    // where a copy needs fresh memory faulted in page by page. The store's rules keep the mapped
    // bytes as they were: appends only add past them, a recovery's cut and a clear go through
    // truncate() and keepInMemory() first, and a compaction renames a new file over the path
    // while the mapping keeps the old one.
    explicit LoadedBytes(std::shared_ptr<detail::FileMapping> mapping);
    ~LoadedBytes();
    LoadedBytes(const LoadedBytes &) = delete;
    LoadedBytes &operator=(const LoadedBytes &) = delete;

    // The buffer, while it was not released (loading and checking the frames).
    const uint8_t *data() const { return data_; }
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }
    // Shortens the buffer (a file that shrank while it was read, a recovery's cut). A mapping lets
    // go of its pages past the end, which the file may no longer hold.
    void truncate(size_t size);
    // Whether the bytes are a mapping of the file (until keepInMemory).
    bool mapped() const;

    // Bytes [at, at + n), valid while `keep` lives.
    struct View {
        std::shared_ptr<const void> keep;
        const uint8_t *data = nullptr;
    };
    View view(size_t at, size_t n) const;
    // The whole of the bytes in memory while the returned handle lives: read again from the file
    // once (not per value) when released, for reads of many values.
    std::shared_ptr<const void> pin() const;
    bool released() const { return resident_.load(std::memory_order_acquire) == nullptr; }
    // The buffer while it is in memory, else null.
    const uint8_t *resident() const { return resident_.load(std::memory_order_acquire); }
    // Whether the buffer was ever released: tables of map keys viewing it may then dangle.
    bool everReleased() const { return everReleased_.load(std::memory_order_acquire); }
    // Frees the buffer; from now on the bytes come from reader. The pins taken keep theirs.
    void release(Reader reader);
    // Holds the bytes in memory again, in memory of their own (before the file they come from is
    // cut). A mapping's pages become private copies where they are, so that readers holding them
    // meanwhile go on reading the same bytes. Throws KevraError when that cannot be done.
    void keepInMemory();

private:
    std::shared_ptr<const uint8_t> readWhole(const Reader &reader) const;
    // Makes the mapping's pages private copies, if it is still mapped.
    void copyMappedPages();

    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    std::atomic<const uint8_t *> resident_{nullptr}; // the buffer while not released
    std::atomic<bool> everReleased_{false};
    mutable std::mutex mutex_; // guards the members below once released
    std::shared_ptr<const uint8_t> buffer_; // owns the buffer until released
    // Whether a large buffer's memory is kept for reuse when it goes: not once released.
    std::shared_ptr<std::atomic<bool>> keepOnFree_ = std::make_shared<std::atomic<bool>>(true);
    mutable std::weak_ptr<const uint8_t> pinned_;
    Reader reader_;
    // The file's pages while mapped: pins read them too, after a release.
    std::weak_ptr<detail::FileMapping> mapping_;
};

// What decoding a loaded frame's value needs later: the bytes, the type adapters as they were at
// loading (the box may outlive its engine), and a table of map key strings shared by the values
// decoded through it.
class FrameSource {
public:
    FrameSource(std::shared_ptr<const LoadedBytes> bytes, const TypeRegistryImpl &registry);
    ~FrameSource();

    const LoadedBytes &bytes() const { return *bytes_; }
    const std::shared_ptr<const LoadedBytes> &sharedBytes() const { return bytes_; }
    const TypeRegistryImpl &registry() const { return registry_; }
    // The value stored in [offset, offset + length) of the bytes.
    Value decode(size_t offset, size_t length) const;
    // The same with a table of the caller's, which no other thread uses meanwhile.
    Value decode(size_t offset, size_t length, KeyStrings &keyStrings) const;
    // A value whose frame was checked when the bytes were loaded, into an arena of arenaBytes (0:
    // none). Its text is not checked again while the bytes are the ones loaded. A value its frame
    // keeps has its arena cut from slabs of this source's, as frames decoded one by one keep theirs
    // for as long as the box holds them; a copy for the caller gets an allocation of its own.
    enum class Keeper { frame, caller };
    Value decodeChecked(size_t offset, size_t length, uint32_t arenaBytes, Keeper keeper) const;
    Value decodeChecked(size_t offset, size_t length, uint32_t arenaBytes, KeyStrings &keyStrings,
                        detail::SlabCursor *slabs = nullptr) const;

private:
    // Copies for callers are decoded on several threads at once (a read of a whole box on workers):
    // each takes whichever of these tables is free instead of waiting on the one the frames share.
    struct CallerTable {
        std::mutex mutex;
        std::unique_ptr<KeyStrings> keyStrings; // made on first use
    };
    static constexpr size_t kCallerTables = 8;
    Value decodeForCaller(size_t offset, size_t length, uint32_t arenaBytes) const;

    std::shared_ptr<const LoadedBytes> bytes_;
    TypeRegistryImpl registry_;
    mutable std::mutex mutex_; // guards keyStrings_ and slabs_
    std::unique_ptr<KeyStrings> keyStrings_;
    std::unique_ptr<detail::SlabCursor> slabs_;
    mutable std::array<CallerTable, kCallerTables> callerTables_;
};

} // namespace kevra

/*
 * Holds a box file's bytes as a buffer the caller fills (malloc or a huge-page block), as a shared
 * QByteArray, or as a read-only file mapping, and hands out views of byte ranges that stay valid
 * through a shared owner. While resident_ is set, views point straight into the buffer and own
 * nothing. After release() they come from a buffer a pin still holds, or else from a fresh copy
 * read through the stored reader. keepInMemory() undoes a release by pinning the whole file and
 * making it resident again. FrameSource decodes frame values from these views, guarding its shared
 * key table and slabs with a mutex, while copies for callers spread over tables of their own.
 */
#include "kevra/binary/loaded_bytes.h"

#include <cstdlib>
#include <new>
#include <thread>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/key_strings.h"
#include "kevra/error.h"
#include "kevra/file_mapping.h"
#include "kevra/huge_blocks.h"

namespace kevra {

LoadedBytes::LoadedBytes(size_t size) : size_(size) {
    // The file is read into it whole: a large buffer needs no zeros, only its pages.
    if (size >= detail::kHugePageBytes) {
        const detail::HugeBlock block = detail::takeHugeBlock(size, false);
        if (!block.data) throw std::bad_alloc();
        // The deleter keeps its own share of keepOnFree_ because a pin can free the block after
        // this object is gone; release() clears the flag so a released block is not kept.
        data_ = static_cast<uint8_t *>(block.data);
        // Kept for a later buffer unless it was released to save memory.
        buffer_ = std::shared_ptr<const uint8_t>(
            data_, [block, keep = keepOnFree_](const uint8_t *) { detail::giveHugeBlock(block, keep->load()); });
    } else {
        // A zero size still allocates one byte, so null can only mean failure.
        data_ = static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
        if (!data_) throw std::bad_alloc();
        buffer_ = std::shared_ptr<const uint8_t>(data_, [](const uint8_t *p) { std::free(const_cast<uint8_t *>(p)); });
    }
    // Set last: from here released() is false and view() takes the lock-free path.
    resident_.store(data_);
}

// The deleter holds a copy of the array, so its shared data lives as long as buffer_ or any pin;
// clearing it drops that share when the last owner goes.
LoadedBytes::LoadedBytes(QByteArray bytes)
    : data_(reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData()))),
      size_(static_cast<size_t>(bytes.size())),
      resident_(data_), buffer_(data_, [bytes](const uint8_t *) mutable { bytes = QByteArray(); }) {}

// buffer_ shares ownership of the mapping but points at its bytes; mapping_ is weak, so truncate()
// and copyMappedPages() reach the mapping only while some owner keeps it.
LoadedBytes::LoadedBytes(std::shared_ptr<detail::FileMapping> mapping)
    : data_(const_cast<uint8_t *>(mapping->data())), size_(mapping->size()), resident_(data_),
      buffer_(mapping, mapping->data()), mapping_(mapping) {}

LoadedBytes::~LoadedBytes() = default;

// Only ever shrinks: with size_ 1000, truncate(1200) keeps 1000, while truncate(800) sets 800 and
// shrinks the mapping to match.
void LoadedBytes::truncate(size_t size) {
    size_ = std::min(size_, size);
    if (const std::shared_ptr<detail::FileMapping> mapping = mapping_.lock()) mapping->shrink(size_);
}

bool LoadedBytes::mapped() const {
    const std::shared_ptr<detail::FileMapping> mapping = mapping_.lock();
    return mapping && !mapping->copied();
}

// Tries the resident buffer, then the owned buffer, then a live pin, and only then reads n bytes.
// The reader is copied under the lock but called outside it, so a slow file read does not block
// other views.
LoadedBytes::View LoadedBytes::view(size_t at, size_t n) const {
    // Not released: the buffer lives as long as this (a release waits for the box's thread).
    if (const uint8_t *resident = resident_.load(std::memory_order_acquire)) return {nullptr, resident + at};
    Reader reader;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (buffer_) return {buffer_, buffer_.get() + at};
        if (std::shared_ptr<const uint8_t> pinned = pinned_.lock()) return {pinned, pinned.get() + at};
        reader = reader_;
    }
    // n == 0 still allocates one byte so the pointer is not null.
    std::shared_ptr<uint8_t[]> copy(new uint8_t[n == 0 ? 1 : n]);
    if (reader(copy.get(), n, static_cast<int64_t>(at)) != n)
        throw KevraError(QStringLiteral("Could not read a value: the box file is shorter than when it was opened."));
    return {copy, copy.get()};
}

std::shared_ptr<const uint8_t> LoadedBytes::readWhole(const Reader &reader) const {
    auto *whole = static_cast<uint8_t *>(std::malloc(size_ == 0 ? 1 : size_));
    if (!whole) throw std::bad_alloc();
    std::shared_ptr<const uint8_t> owned(whole, [](const uint8_t *p) { std::free(const_cast<uint8_t *>(p)); });
    if (reader(whole, size_, 0) != size_)
        throw KevraError(QStringLiteral("Could not read a value: the box file is shorter than when it was opened."));
    return owned;
}

// While the buffer is owned, it is recorded in pinned_ so views after a later release reuse it as
// long as the caller keeps the handle. Once released, the whole file is read without the lock; if
// two threads race, the later one returns the earlier result and drops its own.
std::shared_ptr<const void> LoadedBytes::pin() const {
    Reader reader;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (buffer_) {
            pinned_ = buffer_;
            return buffer_;
        }
        if (std::shared_ptr<const uint8_t> pinned = pinned_.lock()) return pinned;
        reader = reader_;
    }
    std::shared_ptr<const uint8_t> whole = readWhole(reader);
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::shared_ptr<const uint8_t> pinned = pinned_.lock()) return pinned; // another read was quicker
    pinned_ = whole;
    return whole;
}

// Does nothing once released. The reuse flag is cleared and resident_ nulled before the buffer is
// reset, so view() falls through to the locked path, and the block, freed here or by the last pin,
// is not kept. everReleased_ never returns to false.
void LoadedBytes::release(Reader reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) return;
    reader_ = std::move(reader);
    keepOnFree_->store(false);
    everReleased_.store(true, std::memory_order_release);
    resident_.store(nullptr, std::memory_order_release);
    buffer_.reset();
}

// Does nothing once the mapping is gone; throws only when copying its pages fails.
void LoadedBytes::copyMappedPages() {
    const std::shared_ptr<detail::FileMapping> mapping = mapping_.lock();
    if (mapping && !mapping->copyPages())
        throw KevraError(QStringLiteral("Could not hold the box's loaded bytes in memory before the file is cut."));
}

void LoadedBytes::keepInMemory() {
    // Whether held by this or only by pins taken before a release.
    copyMappedPages();
    if (!released()) return;
    // pin() returns a pin that is still alive or reads the file again; the reader is dropped and
    // resident_ is set last, so the lock-free path only ever sees a buffer already owned.
    std::shared_ptr<const uint8_t> whole = std::static_pointer_cast<const uint8_t>(pin());
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_ = whole;
    reader_ = nullptr;
    resident_.store(whole.get(), std::memory_order_release);
}

// Registers each adapter into a registry of its own, keeping their ids and order, so later changes
// to the caller's registry do not affect decoding.
FrameSource::FrameSource(std::shared_ptr<const LoadedBytes> bytes, const TypeRegistryImpl &registry)
    : bytes_(std::move(bytes)), keyStrings_(std::make_unique<KeyStrings>()),
      // Decoded values take about as many bytes as their frames: a small box gets a small slab.
      slabs_(std::make_unique<detail::SlabCursor>(bytes_->size(), size_t(64) << 10)) {
    for (const ResolvedAdapter &a : registry.adapters()) registry_.registerAdapter(a.adapter);
}

FrameSource::~FrameSource() = default;

Value FrameSource::decode(size_t offset, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decode(offset, length, *keyStrings_);
}

// The view is held until read() returns, so released bytes stay alive during decoding; no lock is
// taken, because the caller owns the table.
Value FrameSource::decode(size_t offset, size_t length, KeyStrings &keyStrings) const {
    const LoadedBytes::View view = bytes_->view(offset, length);
    BinaryReaderImpl reader(view.data, length, registry_, &keyStrings);
    return reader.read();
}

// Copies for the caller go to the caller tables without slabs; values a frame keeps use the shared
// table and slabs under mutex_.
Value FrameSource::decodeChecked(size_t offset, size_t length, uint32_t arenaBytes, Keeper keeper) const {
    if (keeper == Keeper::caller) return decodeForCaller(offset, length, arenaBytes);
    std::lock_guard<std::mutex> lock(mutex_);
    return decodeChecked(offset, length, arenaBytes, *keyStrings_, slabs_.get());
}

// Takes the first of the kCallerTables tables that locks without waiting. When all are busy, it
// blocks on the table chosen by its thread id hash modulo 8.
Value FrameSource::decodeForCaller(size_t offset, size_t length, uint32_t arenaBytes) const {
    const auto decodeWith = [&](CallerTable &t) {
        if (!t.keyStrings) t.keyStrings = std::make_unique<KeyStrings>();
        return decodeChecked(offset, length, arenaBytes, *t.keyStrings, nullptr);
    };
    for (CallerTable &t : callerTables_) {
        std::unique_lock<std::mutex> lock(t.mutex, std::try_to_lock);
        if (lock.owns_lock()) return decodeWith(t);
    }
    // More threads than tables: this one waits on a table of its own choosing.
    CallerTable &t = callerTables_[std::hash<std::thread::id>{}(std::this_thread::get_id()) % kCallerTables];
    std::lock_guard<std::mutex> lock(t.mutex);
    return decodeWith(t);
}

Value FrameSource::decodeChecked(size_t offset, size_t length, uint32_t arenaBytes, KeyStrings &keyStrings,
                                 detail::SlabCursor *slabs) const {
    // Bytes read back from the file once released are checked as any others.
    const bool loaded = !bytes_->released();
    // released() is sampled before the view is taken: while the bytes are still the loaded ones,
    // readChecked trusts the load-time check and uses arenaBytes and slabs; otherwise read() uses
    // neither.
    const LoadedBytes::View view = bytes_->view(offset, length);
    BinaryReaderImpl reader(view.data, length, registry_, &keyStrings);
    if (!loaded) return reader.read();
    return reader.readChecked(arenaBytes, slabs);
}

} // namespace kevra

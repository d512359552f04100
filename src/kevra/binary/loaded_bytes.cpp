#include "kevra/binary/loaded_bytes.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "kevra/binary/binary_reader.h"

namespace kevra {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
} // namespace

LoadedBytes::LoadedBytes(size_t size) : size_(size), owned_(true) {
    if (size >= kHugePage) {
        const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        data_ = static_cast<uint8_t *>(std::aligned_alloc(kHugePage, rounded));
#ifdef __linux__
        // Faulted in ahead, huge pages come in one go instead of stalling the read that follows.
        if (data_ && ::madvise(data_, rounded, MADV_HUGEPAGE) == 0) {
#ifdef MADV_POPULATE_WRITE
            ::madvise(data_, rounded, MADV_POPULATE_WRITE);
#endif
        }
#endif
    } else {
        data_ = static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
    }
    if (!data_) throw std::bad_alloc();
}

LoadedBytes::LoadedBytes(QByteArray bytes)
    : array_(std::move(bytes)), data_(reinterpret_cast<uint8_t *>(const_cast<char *>(array_.constData()))),
      size_(static_cast<size_t>(array_.size())) {}

LoadedBytes::~LoadedBytes() {
    if (owned_) std::free(data_);
}

FrameSource::FrameSource(std::shared_ptr<const LoadedBytes> bytes, const TypeRegistryImpl &registry)
    : bytes_(std::move(bytes)) {
    for (const ResolvedAdapter &a : registry.adapters()) registry_.registerAdapter(a.adapter);
}

Value FrameSource::decode(size_t offset, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decode(offset, length, keyStrings_);
}

Value FrameSource::decode(size_t offset, size_t length, KeyStrings &keyStrings) const {
    BinaryReaderImpl reader(bytes_->data(), bytes_->size(), registry_, &keyStrings);
    reader.seek(offset);
    reader._limitAvailableBytes(length);
    return reader.read();
}

} // namespace kevra

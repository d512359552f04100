#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <QByteArray>

#include "kevra/binary/frame.h"
#include "kevra/binary/type_registry.h"
#include "kevra/value.h"

namespace kevra {

// The bytes of a box file as it was loaded. Frames read from it keep it alive and decode their
// values from it on first use, so opening a box costs a check of its frames, not a decoding.
class LoadedBytes {
public:
    // Room for size bytes, to be filled through data() before the bytes are shared. Large buffers
    // are laid out for huge pages: faulting in a big file page by page costs more than reading it.
    explicit LoadedBytes(size_t size);
    // The bytes of a byte array, shared with it.
    explicit LoadedBytes(QByteArray bytes);
    ~LoadedBytes();
    LoadedBytes(const LoadedBytes &) = delete;
    LoadedBytes &operator=(const LoadedBytes &) = delete;

    const uint8_t *data() const { return data_; }
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }
    // Shortens the buffer (a file that shrank while it was read).
    void truncate(size_t size) { size_ = std::min(size_, size); }

private:
    QByteArray array_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    bool owned_ = false;
};

// What decoding a loaded frame's value needs later: the bytes, the type adapters as they were at
// loading (the box may outlive its engine), and a table of map key strings shared by the values
// decoded through it.
class FrameSource {
public:
    FrameSource(std::shared_ptr<const LoadedBytes> bytes, const TypeRegistryImpl &registry);

    const LoadedBytes &bytes() const { return *bytes_; }
    const std::shared_ptr<const LoadedBytes> &sharedBytes() const { return bytes_; }
    const TypeRegistryImpl &registry() const { return registry_; }
    // The value stored in [offset, offset + length) of the bytes.
    Value decode(size_t offset, size_t length) const;
    // The same with a table of the caller's, which no other thread uses meanwhile.
    Value decode(size_t offset, size_t length, KeyStrings &keyStrings) const;

private:
    std::shared_ptr<const LoadedBytes> bytes_;
    TypeRegistryImpl registry_;
    mutable std::mutex mutex_; // guards keyStrings_
    mutable KeyStrings keyStrings_;
};

} // namespace kevra

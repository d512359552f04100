#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kevra/binary/frame.h"
#include "kevra/binary/type_registry.h"

namespace kevra {

// Encodes frames and values into a growing buffer, little-endian throughout.
class BinaryWriterImpl {
public:
    BinaryWriterImpl(const TypeRegistryImpl &registry, size_t initialBufferSize = 4096);

    // Appends one frame; returns its length in bytes.
    int64_t writeFrame(const Frame &frame);
    // Appends one typed value: the type id byte and the payload.
    void write(const Value &value);
    void writeKey(const Key &key);

    void writeByte(uint8_t b);
    void writeUint32(uint32_t v);
    void writeDouble(double d);
    void writeBytes(const void *data, size_t n);
    // A u32 byte count, then the bytes.
    void writeUtf8(std::string_view s);

    const uint8_t *data() const { return buffer_.get(); }
    size_t size() const { return pos_; }
    std::string_view toBytes() const { return {reinterpret_cast<const char *>(buffer_.get()), pos_}; }
    void clear() { pos_ = 0; }

private:
    void reserve(size_t n) {
        if (pos_ + n > capacity_) increaseBufferSize(n);
    }
    void increaseBufferSize(size_t n);

    const TypeRegistryImpl &registry_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_;
    size_t pos_ = 0;
};

} // namespace kevra

#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "kevra/binary/frame.h"
#include "kevra/binary/type_registry.h"

namespace kevra {

// Decodes frames and values from a buffer that outlives the reader. Every field is checked
// against the current limit first; reading past it throws RangeError("Not enough bytes available.").
class BinaryReaderImpl {
public:
    // Lists and maps nest at most this deep; deeper input is refused before it can exhaust the stack.
    static constexpr int kMaxNesting = 256;

    BinaryReaderImpl(const uint8_t *data, size_t size, const TypeRegistryImpl &registry);

    // The frame at the current position, or null when the bytes there are not an intact frame.
    // Keys and values that fail to decode in an intact frame throw.
    FramePtr readFrame(int64_t offset);
    Value read();
    Key readKey();

    uint8_t readByte();
    uint32_t readUint32();
    double readDouble();
    // n bytes of strict UTF-8.
    Value readUtf8(size_t n);
    std::string_view readRaw(size_t n);

    void _limitAvailableBytes(size_t n) { limit_ = pos_ + n; }
    void _resetLimit() { limit_ = size_; }
    size_t availableBytes() const { return limit_ - pos_; }
    size_t usedBytes() const { return pos_; }
    // Moves the read position; the limit is lifted.
    void seek(size_t position) {
        pos_ = position;
        limit_ = size_;
    }
    size_t size() const { return size_; }
    void skip(size_t n);

private:
    void require(size_t n) const;
    Value readMapKey(bool *shared);
    Value readNested(uint8_t type);
    int64_t readIntField();

    const uint8_t *data_;
    size_t size_;
    const TypeRegistryImpl &registry_;
    size_t limit_;
    size_t pos_ = 0;
    int depth_ = 0; // lists and maps being read, one inside the other
    // Map keys repeat from record to record; one shared copy of each keeps memory down.
    std::unordered_map<std::string_view, Value> keyStrings_;
};

// Converts a stored float64 to an integer by truncation, the way stored integers are read.
int64_t storedDoubleToInt(double d);

} // namespace kevra

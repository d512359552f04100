#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "kevra/binary/frame.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/binary/type_registry.h"
#include "kevra/value_arena.h"

namespace kevra {

// Decodes frames and values from a buffer that outlives the reader. Every field is checked
// against the current limit first; reading past it throws RangeError("Not enough bytes available.").
class BinaryReaderImpl {
public:
    // Lists and maps nest at most this deep; deeper input is refused before it can exhaust the stack.
    static constexpr int kMaxNesting = 256;

    // With keyStrings, maps share key lists through that table instead of one of its own.
    BinaryReaderImpl(const uint8_t *data, size_t size, const TypeRegistryImpl &registry,
                     KeyStrings *keyStrings = nullptr);
    ~BinaryReaderImpl();
    BinaryReaderImpl(const BinaryReaderImpl &) = delete;
    BinaryReaderImpl &operator=(const BinaryReaderImpl &) = delete;

    // The frame at the current position, or null when the bytes there are not an intact frame.
    // Keys and values that fail to decode in an intact frame throw.
    FramePtr readFrame(int64_t offset);
    // The same, for a reader over source's bytes; the value is checked as it would be decoded
    // (and fails the same way) but is decoded only when it is first read. With slabs, the frame
    // and its key are cut from them.
    FramePtr readEncodedFrame(int64_t offset, const std::shared_ptr<const FrameSource> &source,
                              detail::SlabCursor *slabs = nullptr);
    Value read();
    // A value checked before by checkValue() on these same bytes, which gave its arena size. With
    // slabs, its arena is cut from them.
    Value readChecked(size_t arenaBytes, detail::SlabCursor *slabs = nullptr);
    // Checks the value at the current position as read() would, and moves past it; returns the
    // arena size of its decoded form (0: decoded without one).
    size_t checkValue();
    // Moves past a value that has been checked before.
    void skipCheckedValue();
    // For a map at the current position: the value under a string key (the last one, should it
    // repeat), or none; none as well when the value there is not a map.
    std::optional<Value> findMapEntry(std::string_view name);
    // With slabs, a string key is cut from them.
    Key readKey(detail::SlabCursor *slabs = nullptr);

    uint8_t readByte() {
        require(1);
        return data_[pos_++];
    }
    uint32_t readUint32() { return readPlain<uint32_t>(); }
    double readDouble() { return readPlain<double>(); }
    // n bytes of strict UTF-8.
    Value readUtf8(size_t n);
    std::string_view readRaw(size_t n) {
        require(n);
        std::string_view s(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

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
    void skip(size_t n) {
        require(n);
        pos_ += n;
    }

private:
    void require(size_t n) const {
        if (n > limit_ - pos_) notEnoughBytes();
    }
    [[noreturn]] static void notEnoughBytes();
    // A fixed-size field; stored little-endian, as the machine holds it.
    template <typename T> T readPlain() {
        require(sizeof(T));
        T v;
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    // Reads the frame's length, checks its CRC and reads its key; none when it is not intact.
    std::optional<Key> frameHeader(uint32_t *length, detail::SlabCursor *slabs = nullptr);
    void frameEnd(Frame &frame, uint32_t length, int64_t offset);
    // build decodes; check walks the same bytes with the same checks and builds nothing; skip only
    // walks them. check and skip add up the arena size of what they walk.
    enum class Mode { build, check, skip };
    template <Mode kMode> Value readValue();
    template <Mode kMode> Value readNested(uint8_t type);
    int64_t readIntField();
    // The arena size of the value at the current position (skipped over), or 0 when it has none.
    size_t arenaSize(bool check);
    template <bool kChecked> Value buildInArena(size_t bytes, detail::SlabCursor *slabs = nullptr);
    template <bool kChecked> void buildSlot(detail::ArenaBuilder &arena, Value *slot);
    template <bool kChecked> bool buildPlainSlot(detail::ArenaBuilder &arena, Value *slot);
    template <bool kChecked> void buildNestedSlot(detail::ArenaBuilder &arena, Value *slot);
    void count(size_t bytes) {
        if (uncounted_ == 0) arenaBytes_ += bytes;
    }

    const uint8_t *data_;
    size_t size_;
    const TypeRegistryImpl &registry_;
    size_t limit_;
    size_t pos_ = 0;
    int depth_ = 0; // lists and maps being read, one inside the other
    size_t arenaBytes_ = 0;
    int uncounted_ = 0; // map keys and big maps: decoded outside the arena
    // Records repeat their map keys; maps of the same keys share one list of them.
    std::unique_ptr<KeyStrings> ownKeyStrings_;
    KeyStrings *keyStrings_;
};

// Converts a stored float64 to an integer by truncation, the way stored integers are read.
int64_t storedDoubleToInt(double d);

} // namespace kevra

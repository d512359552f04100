#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <QString>

#include "kevra/key.h"
#include "kevra/value.h"

namespace kevra {

class FrameSource;

// The map layouts met while decoding (binary/key_strings.h).
class KeyStrings;
namespace detail {
class SlabCursor;
}

// One write of one key: a value, or a deletion. Shared between the key index and the file backend,
// which sets the offset once the frame's append has succeeded. A frame loaded from a file keeps its
// value encoded until it is first read.
struct Frame {
    Key key;
    bool deleted = false;
    std::optional<int64_t> length; // absent until encoded or decoded
    int64_t offset = -1;           // -1 until the frame's place in the file is known

    Frame(Key k, Value v) : key(std::move(k)), value_(std::move(v)) {}
    // A copy of an encoded frame decodes on its own.
    Frame(const Frame &o)
        : key(o.key), deleted(o.deleted), length(o.length), offset(o.offset), value_(o.source_ ? Value() : o.value_),
          source_(o.source_), at_(o.at_), size_(o.size_), arenaBytes_(o.arenaBytes_) {}
    Frame &operator=(const Frame &) = delete;
    static Frame deletion(Key k) {
        Frame f(std::move(k), Value());
        f.deleted = true;
        return f;
    }
    // A value frame whose value is stored in [at, at + size) of the source's bytes, already checked;
    // arenaBytes is the size of its decoded form's arena (0: decoded without one). With slabs, the
    // frame is cut from them.
    static std::shared_ptr<Frame> encoded(Key k, std::shared_ptr<const FrameSource> source, size_t at, uint32_t size,
                                          uint32_t arenaBytes = 0, detail::SlabCursor *slabs = nullptr);

    // Decodes an encoded value on first use; safe to call from several threads.
    const Value &value() const;
    // Decodes it now, if still encoded, sharing map key strings through a table of the caller's
    // (for decoding many frames on several threads, a table each), its arena cut from slabs when given.
    void decode(KeyStrings &keyStrings, detail::SlabCursor *slabs = nullptr) const;
    // The size of the arena its decoding takes (0: none, or decoded already).
    uint32_t arenaBytes() const { return isDecoded() ? 0 : arenaBytes_; }
    // The value, decoded for the caller when still encoded: the frame stays as it is.
    Value decodedCopy() const;
    // The value under a string key of a stored map, decoding only that entry; none when the value
    // is not a map or has no such key.
    std::optional<Value> field(std::string_view name) const;

    // Where the still encoded value lies in memory, or null (decoded, or its bytes released).
    const uint8_t *encodedPlace() const;
    // The loaded bytes the value is decoded from, or null.
    const FrameSource *source() const { return source_.get(); }
    // Whether the value is at hand without reading the loaded bytes.
    bool isDecoded() const { return !source_ || state_.load(std::memory_order_acquire) == kReady; }

    QString toString() const;
    friend bool operator==(const Frame &a, const Frame &b) {
        return a.key == b.key && a.value() == b.value() && a.length == b.length && a.deleted == b.deleted;
    }

private:
    mutable Value value_; // the value, or once decoded the encoded one
    std::shared_ptr<const FrameSource> source_; // set while the value is (or was) encoded
    size_t at_ = 0;
    uint32_t size_ = 0;
    uint32_t arenaBytes_ = 0;
    // Decodes once, whichever threads ask; a decoding that throws leaves the frame encoded.
    template <typename Decode> void decodeOnce(const Decode &decode) const;
    // kWaited: being decoded, and another thread waits for it.
    static constexpr uint8_t kEncoded = 0, kDecoding = 1, kReady = 2, kWaited = 3;
    mutable std::atomic<uint8_t> state_{kEncoded}; // kReady once value_ holds the decoded value
};

using FramePtr = std::shared_ptr<Frame>;

inline FramePtr makeFrame(Key k, Value v) { return std::make_shared<Frame>(std::move(k), std::move(v)); }
inline FramePtr makeDeletionFrame(Key k) { return std::make_shared<Frame>(Frame::deletion(std::move(k))); }

} // namespace kevra

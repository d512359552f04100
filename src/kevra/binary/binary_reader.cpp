/*
 * Decodes the frames and values of a box from a byte range. frameHeader checks a frame's length
 * and CRC, narrows reading to the frame's payload and reads its key. readFrame then builds the
 * value, while readEncodedFrame only checks it and records where it lies and how large an arena it
 * needs. Every value goes through readValue in one of three modes: build makes Values, check
 * validates and counts arena bytes, and skip only moves past the value. read and readChecked build
 * lists and maps into one arena through buildSlot, where maps that repeat a key sequence share one
 * layout found in a KeyStrings table. Nesting keeps depth_ against kMaxNesting across all of these
 * paths.
 */
#include "kevra/binary/binary_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "kevra/binary/crc32.h"
#include "kevra/binary/key_strings.h"
#include "kevra/binary/wire_format.h"
#include "kevra/error.h"

namespace kevra {

using wire::KeyTag;
using wire::TypeTag;
using wire::tag;

namespace {
// Text of ASCII alone, the common case, is checked here; anything else by the full check.
inline void checkUtf8(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    size_t i = 0;
    // Works eight bytes at a time. The mask picks the top bit of each byte, and that bit is set
    // only in a non-ASCII byte, so one such byte hands the whole string to validateUtf8. For 9
    // bytes, one chunk is tested here and the ninth byte by the tail loop.
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t chunk;
        // The bytes are copied rather than cast because the string need not be aligned for a
        // uint64_t.
        std::memcpy(&chunk, p + i, 8);
        if (chunk & 0x8080808080808080ULL) return validateUtf8(s.data(), s.size());
    }
    for (; i < s.size(); ++i)
        if (p[i] & 0x80) return validateUtf8(s.data(), s.size());
}

// One more list or map being read, for as long as it is read.
struct Nesting {
    // The depth is undone in the destructor, so a read that throws part way still leaves depth_ as
    // it was before.
    int &depth;
    explicit Nesting(int &d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
};
} // namespace

// Int fields are stored as doubles and saturate at the int64 range. 2^63 is exactly representable,
// so ">=" catches every value the cast would overflow, such as 1e19, which gives INT64_MAX. Values
// in range truncate toward zero, so -2.7 gives -2.
int64_t storedDoubleToInt(double d) {
    if (!std::isfinite(d)) throw RangeError(QStringLiteral("Infinity or NaN toInt"));
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// limit_ starts at the end of the data; frameHeader narrows it to one frame's payload and frameEnd
// resets it.
BinaryReaderImpl::BinaryReaderImpl(const uint8_t *data, size_t size, const TypeRegistryImpl &registry,
                                   KeyStrings *keyStrings)
    : data_(data), size_(size), registry_(registry), limit_(size), keyStrings_(keyStrings) {}

BinaryReaderImpl::~BinaryReaderImpl() = default;

[[noreturn, gnu::cold, gnu::noinline]] void BinaryReaderImpl::notEnoughBytes() {
    throw RangeError(QStringLiteral("Not enough bytes available."));
}

Value BinaryReaderImpl::readUtf8(size_t n) {
    const std::string_view s = readRaw(n);
    checkUtf8(s);
    return Value::fromUtf8(s.data(), s.size());
}

int64_t BinaryReaderImpl::readIntField() { return storedDoubleToInt(readDouble()); }

// An int key is stored as 4 unsigned bytes, so it is never negative. A string key has a one-byte
// length, so it holds at most 255 bytes. With slabs, the string is laid out in an arena that takes
// its room from them.
Key BinaryReaderImpl::readKey(detail::SlabCursor *slabs) {
    const uint8_t type = readByte();
    if (type == tag(KeyTag::Int)) return Key(static_cast<int64_t>(readUint32()));
    if (type == tag(KeyTag::String)) {
        const size_t n = readByte();
        const std::string_view s = readRaw(n);
        checkUtf8(s);
        if (!slabs) return Key(s);
        // An arena of the one string.
        const size_t bytes = detail::kArenaHeaderBytes + detail::stringNodeBytes(n);
        detail::ArenaBuilder arena(bytes, slabs->room(bytes));
        arena.string(arena.root(), s.data(), static_cast<uint32_t>(n));
        return Key(arena.finish());
    }
    throw KevraError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

// Frame layout: a 4-byte length that counts the whole frame, then the key and value, then a 4-byte
// CRC of the length-4 bytes from the frame's start. For a length of 20, the payload is bytes 4 to
// 16 and the CRC is bytes 16 to 20. When a frame is torn, too short or fails the CRC, pos_ goes
// back to its start and nullopt comes back. A key that cannot be decoded throws instead.
std::optional<Key> BinaryReaderImpl::frameHeader(uint32_t *length, detail::SlabCursor *slabs) {
    if (size_ - pos_ < 4) return std::nullopt;
    const size_t start = pos_;
    *length = readUint32();
    // A length under 8 cannot hold both the length field and the CRC. The check compares against
    // the bytes left after the length field, so a length that runs past the end is caught before
    // the CRC is read.
    if (*length < 8 || static_cast<size_t>(*length) - 4 > size_ - pos_) {
        pos_ = start;
        return std::nullopt;
    }
    uint32_t storedCrc;
    std::memcpy(&storedCrc, data_ + start + *length - 4, 4);
    if (Crc32::compute(data_, start, *length - 4) != storedCrc) {
        pos_ = start;
        return std::nullopt;
    }
    _limitAvailableBytes(*length - 8);
    return readKey(slabs);
}

void BinaryReaderImpl::frameEnd(Frame &frame, uint32_t length, int64_t offset) {
    // Jumps to the payload's end whatever the value read consumed, then steps over the CRC, so the
    // next frame begins exactly after this one.
    pos_ = limit_;
    _resetLimit();
    pos_ += 4;
    frame.length = length;
    frame.offset = offset;
}

FramePtr BinaryReaderImpl::readFrame(int64_t offset) {
    uint32_t length;
    std::optional<Key> key = frameHeader(&length);
    if (!key) return nullptr;
    // A key with no value bytes after it is a deletion.
    FramePtr frame = pos_ == limit_ ? makeDeletionFrame(std::move(*key)) : makeFrame(std::move(*key), read());
    frameEnd(*frame, length, offset);
    return frame;
}

FramePtr BinaryReaderImpl::readEncodedFrame(int64_t offset, const std::shared_ptr<const FrameSource> &source,
                                            detail::SlabCursor *slabs) {
    uint32_t length;
    std::optional<Key> key = frameHeader(&length, slabs);
    if (!key) return nullptr;
    FramePtr frame;
    if (pos_ == limit_) {
        frame = makeDeletionFrame(std::move(*key));
    } else {
        const size_t at = pos_;
        // Validates the whole value here, so a frame that comes back has already been checked.
        // Only its position, its extent to the payload's end and its arena size are kept.
        const size_t arena = checkValue();
        frame = Frame::encoded(std::move(*key), source, at, static_cast<uint32_t>(limit_ - at),
                               static_cast<uint32_t>(arena), slabs);
    }
    frameEnd(*frame, length, offset);
    return frame;
}

template <BinaryReaderImpl::Mode kMode> Value BinaryReaderImpl::readNested(uint8_t type) {
    switch (type) {
    case tag(TypeTag::List): {
        const uint32_t n = readUint32();
        // Check and skip only walk the items and count the list's node bytes toward the arena.
        if constexpr (kMode != Mode::build) {
            count(detail::listNodeBytes(n));
            for (uint32_t i = 0; i < n; ++i) readValue<kMode>();
            return Value();
        }
        std::vector<Value> items;
        // The reservation is capped by the bytes left, because each item takes at least one byte;
        // a corrupt count cannot reserve memory the payload could never fill.
        items.reserve(std::min<size_t>(n, availableBytes()));
        for (uint32_t i = 0; i < n; ++i) items.push_back(readValue<Mode::build>());
        return Value::list(std::move(items));
    }
    case tag(TypeTag::Map): {
        const uint32_t n = readUint32();
        if constexpr (kMode != Mode::build) {
            // A big map is decoded with entries of its own, and so is all it holds.
            const bool big = n > detail::MapLayout::kMaxKeys;
            // uncounted_ is raised for what buildNestedSlot does not lay out in the arena: a map
            // over kMaxKeys, which is built as a Value of its own, and map keys, which live in
            // layouts.
            if (big) ++uncounted_;
            count(detail::mapNodeBytes(n));
            for (uint32_t i = 0; i < n; ++i) {
                ++uncounted_; // keys live in the layouts
                readValue<kMode>();
                --uncounted_;
                readValue<kMode>();
            }
            if (big) --uncounted_;
            return Value();
        }
        Map m;
        // A key and a value take at least one byte each, hence half the bytes left.
        m.reserve(std::min<size_t>(n, availableBytes() / 2));
        for (uint32_t i = 0; i < n; ++i) {
            Value k = readValue<Mode::build>();
            Value v = readValue<Mode::build>();
            // A well-formed map never repeats a key; if one does, the later value wins in place.
            m.insert(k, v);
        }
        return Value(m);
    }
    default: return Value();
    }
}

// Walks one value in check or skip mode and returns the arena bytes it would take. It returns 0
// for a scalar, for a walk that counted nothing, or for a size over kMaxArenaBytes; each of these
// means a plain build. pos_ is left after the value, and callers put it back.
size_t BinaryReaderImpl::arenaSize(bool check) {
    // An adapter may read a value of its own in the middle of a walk: the walk's count is kept.
    struct Counting {
        BinaryReaderImpl &r;
        size_t bytes;
        int uncounted;
        ~Counting() {
            r.arenaBytes_ = bytes;
            r.uncounted_ = uncounted;
        }
    } outer{*this, arenaBytes_, uncounted_};
    // The counters start from zero for this value, and Counting restores the outer walk's figures
    // on return or throw.
    arenaBytes_ = 0;
    uncounted_ = 0;
    const uint8_t type = availableBytes() ? data_[pos_] : 0;
    if (check) readValue<Mode::check>();
    else readValue<Mode::skip>();
    // Only a list or a map is worth an arena; a string or a number is one allocation or none.
    const bool nested = type == tag(TypeTag::List) || type == tag(TypeTag::Map);
    const size_t bytes = nested && arenaBytes_ ? detail::kArenaHeaderBytes + arenaBytes_ : 0;
    return bytes <= detail::kMaxArenaBytes ? bytes : 0;
}

Value BinaryReaderImpl::read() {
    // A list or a map is sized first and then built in one allocation; a value that cannot be
    // walked is read the plain way, which fails where it is broken.
    if (availableBytes() >= 5 && (data_[pos_] == tag(TypeTag::List) || data_[pos_] == tag(TypeTag::Map))) {
        const size_t at = pos_;
        size_t bytes = 0;
        try {
            // A failed sizing walk is not reported here. pos_ is put back, and the plain read
            // below fails at the broken spot with its own error.
            bytes = arenaSize(false);
        } catch (const std::exception &) {
            bytes = 0;
        }
        pos_ = at;
        if (bytes) return buildInArena<false>(bytes);
    }
    return readValue<Mode::build>();
}

Value BinaryReaderImpl::readChecked(size_t arenaBytes, detail::SlabCursor *slabs) {
    // A size of 0 from checkValue means the value needs no arena.
    if (arenaBytes == 0) return readValue<Mode::build>();
    return buildInArena<true>(arenaBytes, slabs);
}

size_t BinaryReaderImpl::checkValue() { return arenaSize(true); }

void BinaryReaderImpl::skipCheckedValue() { readValue<Mode::skip>(); }

template <bool kChecked> Value BinaryReaderImpl::buildInArena(size_t bytes, detail::SlabCursor *slabs) {
    // Maps need a key table. Without one handed in, the reader makes its own, which lasts as long
    // as the reader.
    if (!keyStrings_) {
        ownKeyStrings_ = std::make_unique<KeyStrings>();
        keyStrings_ = ownKeyStrings_.get();
    }
    // Slab room is taken at the node-aligned size, so the next arena in the slab stays aligned.
    detail::ArenaBuilder arena(bytes, slabs ? slabs->room(detail::alignNode(bytes)) : nullptr);
    buildSlot<kChecked>(arena, arena.root());
    return arena.finish();
}

// Decodes the value at the current position into a slot of the arena: maps, general lists and
// strings as nodes of it, anything else as a value of its own that the slot holds.
template <bool kChecked> inline void BinaryReaderImpl::buildSlot(detail::ArenaBuilder &arena, Value *slot) {
    if (!buildPlainSlot<kChecked>(arena, slot)) buildNestedSlot<kChecked>(arena, slot);
}

// The values most of a record holds (numbers, flags, texts), built in the loop that meets them
// instead of through a call each; false, with nothing read, for any other kind.
template <bool kChecked> inline bool BinaryReaderImpl::buildPlainSlot(detail::ArenaBuilder &arena, Value *slot) {
    switch (readByte()) {
    case tag(TypeTag::Null): return true;
    case tag(TypeTag::Int): new (slot) Value(readIntField()); return true;
    case tag(TypeTag::Double): new (slot) Value(readDouble()); return true;
    case tag(TypeTag::Bool): new (slot) Value(readByte() != 0); return true;
    case tag(TypeTag::String): {
        const uint32_t n = readUint32();
        const std::string_view s = readRaw(n);
        // In checked mode checkValue has already validated the text.
        if constexpr (!kChecked) checkUtf8(s);
        arena.string(slot, s.data(), n);
        return true;
    }
    // Puts the type byte back so buildNestedSlot reads it again.
    default: --pos_; return false;
    }
}

template <bool kChecked> void BinaryReaderImpl::buildNestedSlot(detail::ArenaBuilder &arena, Value *slot) {
    const uint8_t type = readByte();
    switch (type) {
    case tag(TypeTag::List): {
        if (depth_ >= kMaxNesting)
            throw KevraError(QStringLiteral("Cannot read, values are nested more than %1 levels deep.").arg(kMaxNesting));
        const Nesting nested(depth_);
        const uint32_t n = readUint32();
        // The arena gives n slots, and each is filled in place by the recursion below.
        Value *items = arena.list(slot, n);
        for (uint32_t i = 0; i < n; ++i) buildSlot<kChecked>(arena, &items[i]);
        return;
    }
    case tag(TypeTag::Map): {
        // The count is peeked, not consumed. A short or big map falls through to the end, which
        // steps back over the type byte and reads the whole map as a Value.
        if (availableBytes() < 4) break;
        uint32_t n;
        std::memcpy(&n, data_ + pos_, 4);
        if (n > detail::MapLayout::kMaxKeys) break;
        if (depth_ >= kMaxNesting)
            throw KevraError(QStringLiteral("Cannot read, values are nested more than %1 levels deep.").arg(kMaxNesting));
        const Nesting nested(depth_);
        pos_ += 4;
        detail::LayoutMap *map = arena.map(slot, n);
        Value *values = map->values();
        KeyStrings::Node *node = keyStrings_->root();
        // Once the table refuses a key, every later key of this map goes here and the table is no
        // longer consulted for it.
        std::vector<Value> unshared; // keys after the table filled up
        for (uint32_t i = 0; i < n; ++i) {
            // A key met before, found by its stored bytes alone: an encoded value delimits itself,
            // so bytes that begin with a known key's are that key, and its extent need not be read.
            if (unshared.empty())
                if (KeyStrings::Node *known = KeyStrings::childAt(node, data_ + pos_, availableBytes())) {
                    pos_ += known->encoded.size();
                    node = known;
                    buildSlot<kChecked>(arena, &values[i]);
                    continue;
                }
            // A key not met before is read, and checked, like any value.
            const size_t at = pos_;
            Value key = readValue<Mode::build>();
            // Maps with the same key sequence walk the same path and end on the same node. Two
            // records {"id":1,"name":"a"} and {"id":2,"name":"b"} both end on the node after
            // "name" and share its layout. A null from addChild means the table is full.
            KeyStrings::Node *next = unshared.empty() ? keyStrings_->addChild(node, data_ + at, pos_ - at, key) : nullptr;
            if (next) node = next;
            else unshared.push_back(std::move(key));
            buildSlot<kChecked>(arena, &values[i]);
        }
        detail::MapLayout *layout;
        if (unshared.empty()) {
            layout = keyStrings_->layoutOf(node);
        } else {
            // The layout is built from the keys along the path up to node, followed by the
            // unshared ones, in map order.
            std::vector<Value> keys = KeyStrings::keysTo(node);
            keys.insert(keys.end(), unshared.begin(), unshared.end());
            layout = detail::MapLayout::make(std::move(keys));
        }
        arena.setLayout(map, layout);
        return;
    }
    default: break;
    }
    // Anything else, and a big map, is a value of its own.
    --pos_;
    new (slot) Value(readValue<Mode::build>());
}

// Looks up one entry of a map without building the rest. A key matches only as a String whose
// stored length and bytes equal name. Each key is skipped, and its value is read on a match and
// skipped otherwise. With a repeated key the last match wins. Anything but a map gives nullopt.
std::optional<Value> BinaryReaderImpl::findMapEntry(std::string_view name) {
    if (availableBytes() == 0 || data_[pos_] != tag(TypeTag::Map)) return std::nullopt;
    ++pos_;
    const Nesting nested(depth_);
    const uint32_t n = readUint32();
    std::optional<Value> found;
    for (uint32_t i = 0; i < n; ++i) {
        bool match = false;
        if (availableBytes() >= 5 && data_[pos_] == tag(TypeTag::String)) {
            uint32_t size;
            std::memcpy(&size, data_ + pos_ + 1, 4);
            // The bound keeps memcmp inside the current limit.
            match = size == name.size() && static_cast<size_t>(size) + 5 <= availableBytes() &&
                    std::memcmp(data_ + pos_ + 5, name.data(), size) == 0;
        }
        skipCheckedValue();
        if (match) {
            found = read();
        } else {
            skipCheckedValue();
        }
    }
    return found;
}

template <BinaryReaderImpl::Mode kMode> Value BinaryReaderImpl::readValue() {
    const uint8_t type = readByte();
    if (type == tag(TypeTag::List) || type == tag(TypeTag::Map)) {
        // The depth is tested before the list or map is entered, so a deeply nested payload fails
        // with a KevraError rather than deep recursion.
        if (depth_ >= kMaxNesting)
            throw KevraError(QStringLiteral("Cannot read, values are nested more than %1 levels deep.").arg(kMaxNesting));
        const Nesting nested(depth_);
        return readNested<kMode>(type);
    }
    switch (type) {
    case tag(TypeTag::Null): return Value();
    case tag(TypeTag::Int): {
        // Skip moves past the 8 bytes without converting them. Check converts them so that NaN or
        // infinity throws.
        if constexpr (kMode == Mode::skip) {
            skip(8);
            return Value();
        }
        const int64_t i = readIntField();
        if constexpr (kMode == Mode::build) return Value(i);
        return Value();
    }
    case tag(TypeTag::Double): {
        const double d = readDouble();
        if constexpr (kMode == Mode::build) return Value(d);
        return Value();
    }
    case tag(TypeTag::Bool): {
        const bool b = readByte() != 0;
        if constexpr (kMode == Mode::build) return Value(b);
        return Value();
    }
    case tag(TypeTag::String): {
        const uint32_t n = readUint32();
        if constexpr (kMode == Mode::build) return readUtf8(n);
        const std::string_view s = readRaw(n);
        if constexpr (kMode == Mode::check) checkUtf8(s);
        count(detail::stringNodeBytes(n));
        return Value();
    }
    case tag(TypeTag::Bytes): {
        const uint32_t n = readUint32();
        const std::string_view b = readRaw(n);
        if constexpr (kMode == Mode::build) return Value::bytes(QByteArray(b.data(), static_cast<qsizetype>(n)));
        return Value();
    }
    case tag(TypeTag::IntList): {
        const uint32_t n = readUint32();
        // All n*8 bytes must be present before items(n) allocates. The size_t cast keeps
        // 0xFFFFFFFF * 8 from wrapping in 32 bits.
        require(static_cast<size_t>(n) * 8);
        if constexpr (kMode == Mode::skip) {
            pos_ += static_cast<size_t>(n) * 8;
            return Value();
        }
        if constexpr (kMode == Mode::check) {
            for (uint32_t i = 0; i < n; ++i) readIntField();
            return Value();
        }
        std::vector<int64_t> items(n);
        for (auto &i : items) i = readIntField();
        return Value::intList(std::move(items));
    }
    case tag(TypeTag::DoubleList): {
        const uint32_t n = readUint32();
        require(static_cast<size_t>(n) * 8);
        // Any 8 bytes are a valid double, so check mode has nothing to test.
        if constexpr (kMode != Mode::build) {
            pos_ += static_cast<size_t>(n) * 8;
            return Value();
        }
        std::vector<double> items(n);
        for (auto &d : items) d = readDouble();
        return Value::doubleList(std::move(items));
    }
    case tag(TypeTag::BoolList): {
        const uint32_t n = readUint32();
        require(n);
        if constexpr (kMode != Mode::build) {
            pos_ += n;
            return Value();
        }
        std::vector<bool> items(n);
        for (uint32_t i = 0; i < n; ++i) items[i] = readByte() != 0;
        return Value::boolList(std::move(items));
    }
    case tag(TypeTag::StringList): {
        const uint32_t n = readUint32();
        if constexpr (kMode != Mode::build) {
            for (uint32_t i = 0; i < n; ++i) {
                const std::string_view s = readRaw(readUint32());
                if constexpr (kMode == Mode::check) checkUtf8(s);
            }
            return Value();
        }
        std::vector<Value> items;
        // Each string takes at least its 4-byte length, which bounds the reservation.
        items.reserve(std::min<size_t>(n, availableBytes() / 4));
        for (uint32_t i = 0; i < n; ++i) items.push_back(readUtf8(readUint32()));
        return Value::stringList(std::move(items));
    }
    case tag(TypeTag::LinkList): {
        const uint32_t n = readUint32();
        const size_t nameLength = readByte();
        const std::string_view name = readRaw(nameLength);
        if constexpr (kMode != Mode::build) {
            // Keys are read for their checks; a skip after a check could jump, but link lists are rare.
            for (uint32_t i = 0; i < n; ++i) readKey();
            return Value();
        }
        std::vector<Value> keys;
        // Keeps the reservation in proportion to the bytes left.
        keys.reserve(std::min<size_t>(n, availableBytes() / 5));
        for (uint32_t i = 0; i < n; ++i) keys.push_back(readKey().value());
        return Value::linkList(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), std::move(keys));
    }
    default: break;
    }
    // Any other type byte names a registered adapter. Its read runs in every mode, so check and
    // skip decode adapter values fully. If the adapter calls read, arenaSize keeps the outer
    // walk's counts.
    const ResolvedAdapter *resolved = registry_.findAdapterForTypeId(type);
    if (!resolved)
        throw KevraError(QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
                             .arg(type));
    // An adapter's payload is only known to the adapter: it is read in either case.
    return resolved->adapter->read(*this);
}

} // namespace kevra

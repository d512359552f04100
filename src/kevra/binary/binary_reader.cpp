#include "kevra/binary/binary_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "kevra/binary/crc32.h"
#include "kevra/error.h"

namespace kevra {

int64_t storedDoubleToInt(double d) {
    if (!std::isfinite(d)) throw RangeError(QStringLiteral("Infinity or NaN toInt"));
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

BinaryReaderImpl::BinaryReaderImpl(const uint8_t *data, size_t size, const TypeRegistryImpl &registry)
    : data_(data), size_(size), registry_(registry), limit_(size) {}

void BinaryReaderImpl::require(size_t n) const {
    if (n > limit_ - pos_) throw RangeError(QStringLiteral("Not enough bytes available."));
}

void BinaryReaderImpl::skip(size_t n) {
    require(n);
    pos_ += n;
}

uint8_t BinaryReaderImpl::readByte() {
    require(1);
    return data_[pos_++];
}

uint32_t BinaryReaderImpl::readUint32() {
    require(4);
    uint32_t v;
    std::memcpy(&v, data_ + pos_, 4);
    pos_ += 4;
    return v;
}

double BinaryReaderImpl::readDouble() {
    require(8);
    double d;
    std::memcpy(&d, data_ + pos_, 8);
    pos_ += 8;
    return d;
}

std::string_view BinaryReaderImpl::readRaw(size_t n) {
    require(n);
    std::string_view s(reinterpret_cast<const char *>(data_ + pos_), n);
    pos_ += n;
    return s;
}

Value BinaryReaderImpl::readUtf8(size_t n) {
    const std::string_view s = readRaw(n);
    validateUtf8(s.data(), s.size());
    return Value::fromUtf8(s.data(), s.size());
}

int64_t BinaryReaderImpl::readIntField() { return storedDoubleToInt(readDouble()); }

Key BinaryReaderImpl::readKey() {
    const uint8_t type = readByte();
    if (type == 0x00) return Key(static_cast<int64_t>(readUint32()));
    if (type == 0x01) {
        const size_t n = readByte();
        const std::string_view s = readRaw(n);
        validateUtf8(s.data(), s.size());
        return Key(s);
    }
    throw KevraError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

FramePtr BinaryReaderImpl::readFrame(int64_t offset) {
    if (size_ - pos_ < 4) return nullptr;
    const size_t start = pos_;
    const uint32_t length = readUint32();
    if (length < 8 || static_cast<size_t>(length) - 4 > size_ - pos_) {
        pos_ = start;
        return nullptr;
    }
    uint32_t storedCrc;
    std::memcpy(&storedCrc, data_ + start + length - 4, 4);
    if (Crc32::compute(data_, start, length - 4) != storedCrc) {
        pos_ = start;
        return nullptr;
    }
    _limitAvailableBytes(length - 8);
    Key key = readKey();
    FramePtr frame;
    if (pos_ == limit_) {
        frame = makeDeletionFrame(std::move(key));
    } else {
        frame = makeFrame(std::move(key), read());
    }
    pos_ = limit_;
    _resetLimit();
    pos_ += 4;
    frame->length = length;
    frame->offset = offset;
    return frame;
}

Value BinaryReaderImpl::readNested(uint8_t type) {
    switch (type) {
    case 10: {
        const uint32_t n = readUint32();
        std::vector<Value> items;
        items.reserve(std::min<size_t>(n, availableBytes()));
        for (uint32_t i = 0; i < n; ++i) items.push_back(read());
        return Value::list(std::move(items));
    }
    case 11: {
        const uint32_t n = readUint32();
        Map m;
        m.reserve(std::min<size_t>(n, availableBytes() / 2));
        // Shared key strings are equal only when they are the same object, so a small map of them
        // needs no full comparisons to spot a repeated key.
        constexpr uint32_t kFastKeys = 32;
        const void *seen[kFastKeys];
        uint32_t seenCount = 0;
        for (uint32_t i = 0; i < n; ++i) {
            bool shared = false;
            Value k = readMapKey(&shared);
            Value v = read();
            // A well-formed map never repeats a key; if one does, the later value wins in place.
            if (shared && n <= kFastKeys) {
                const void *id = k.payloadIdentity();
                bool repeated = false;
                for (uint32_t j = 0; j < seenCount && !repeated; ++j) repeated = seen[j] == id;
                if (repeated) {
                    m.insert(k, v);
                } else {
                    seen[seenCount++] = id;
                    m.append(k, v);
                }
            } else {
                m.insert(k, v);
            }
        }
        return Value(m);
    }
    default: return Value();
    }
}

Value BinaryReaderImpl::readMapKey(bool *shared) {
    // String keys are interned; anything else is read as usual.
    if (availableBytes() >= 5 && data_[pos_] == 4) {
        uint32_t n;
        std::memcpy(&n, data_ + pos_ + 1, 4);
        if (n <= 64 && static_cast<size_t>(n) + 5 <= availableBytes()) {
            const std::string_view s(reinterpret_cast<const char *>(data_ + pos_ + 5), n);
            auto it = keyStrings_.find(s);
            *shared = true;
            if (it != keyStrings_.end()) {
                pos_ += 5 + n;
                return it->second;
            }
            pos_ += 5;
            Value v = readUtf8(n);
            keyStrings_.emplace(s, v);
            return v;
        }
    }
    return read();
}

Value BinaryReaderImpl::read() {
    const uint8_t type = readByte();
    if (type == 10 || type == 11) {
        if (depth_ >= kMaxNesting)
            throw KevraError(QStringLiteral("Cannot read, values are nested more than %1 levels deep.").arg(kMaxNesting));
        ++depth_;
        struct Leave {
            int &d;
            ~Leave() { --d; }
        } leave{depth_};
        return readNested(type);
    }
    switch (type) {
    case 0: return Value();
    case 1: return Value(readIntField());
    case 2: return Value(readDouble());
    case 3: return Value(readByte() != 0);
    case 4: return readUtf8(readUint32());
    case 5: {
        const uint32_t n = readUint32();
        const std::string_view b = readRaw(n);
        return Value::bytes(QByteArray(b.data(), static_cast<qsizetype>(n)));
    }
    case 6: {
        const uint32_t n = readUint32();
        require(static_cast<size_t>(n) * 8);
        std::vector<int64_t> items(n);
        for (auto &i : items) i = readIntField();
        return Value::intList(std::move(items));
    }
    case 7: {
        const uint32_t n = readUint32();
        require(static_cast<size_t>(n) * 8);
        std::vector<double> items(n);
        for (auto &d : items) d = readDouble();
        return Value::doubleList(std::move(items));
    }
    case 8: {
        const uint32_t n = readUint32();
        require(n);
        std::vector<bool> items(n);
        for (uint32_t i = 0; i < n; ++i) items[i] = readByte() != 0;
        return Value::boolList(std::move(items));
    }
    case 9: {
        const uint32_t n = readUint32();
        std::vector<Value> items;
        items.reserve(std::min<size_t>(n, availableBytes() / 4));
        for (uint32_t i = 0; i < n; ++i) items.push_back(readUtf8(readUint32()));
        return Value::stringList(std::move(items));
    }
    case 12: {
        const uint32_t n = readUint32();
        const size_t nameLength = readByte();
        const std::string_view name = readRaw(nameLength);
        std::vector<Value> keys;
        keys.reserve(std::min<size_t>(n, availableBytes() / 5));
        for (uint32_t i = 0; i < n; ++i) keys.push_back(readKey().value());
        return Value::linkList(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), std::move(keys));
    }
    default: break;
    }
    const ResolvedAdapter *resolved = registry_.findAdapterForTypeId(type);
    if (!resolved)
        throw KevraError(QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
                             .arg(type));
    return resolved->adapter->read(*this);
}

} // namespace kevra

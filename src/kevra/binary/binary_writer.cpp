/*
 * Serializes frames and values into one byte buffer that the writer owns and grows on demand.
 * writeFrame writes a length placeholder, the key and, unless the frame is deleted, the value
 * through write(). It then patches the length in and appends a CRC. write() picks a tagged
 * encoding by the value's kind, or hands other types to a registered adapter; every path ends in
 * primitives that reserve() before copying.
 */
#include "kevra/binary/binary_writer.h"
#include "kevra/binary/crc32.h"
#include "kevra/binary/wire_format.h"

#include <bit>
#include <cstring>

#include "kevra/error.h"

namespace kevra {

using wire::KeyTag;
using wire::TypeTag;
using wire::tag;

// The primitives copy the machine's own byte order, so the output is little-endian only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "the box format is little-endian");

// A size of 0 becomes 1, so buffer_ always points at an allocation.
BinaryWriterImpl::BinaryWriterImpl(const TypeRegistryImpl &registry, size_t initialBufferSize)
    : registry_(registry), buffer_(new uint8_t[initialBufferSize ? initialBufferSize : 1]),
      capacity_(initialBufferSize ? initialBufferSize : 1) {}

void BinaryWriterImpl::increaseBufferSize(size_t n) {
    // The smallest power of two that holds twice what is needed.
    const size_t newSize = std::bit_ceil(2 * (pos_ + n));
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[newSize]);
    if (pos_) std::memcpy(bigger.get(), buffer_.get(), pos_);
    buffer_ = std::move(bigger);
    capacity_ = newSize;
}

void BinaryWriterImpl::writeByte(uint8_t b) {
    reserve(1);
    buffer_[pos_++] = b;
}

void BinaryWriterImpl::writeUint32(uint32_t v) {
    reserve(4);
    std::memcpy(buffer_.get() + pos_, &v, 4);
    pos_ += 4;
}

void BinaryWriterImpl::writeDouble(double d) {
    reserve(8);
    std::memcpy(buffer_.get() + pos_, &d, 8);
    pos_ += 8;
}

void BinaryWriterImpl::writeBytes(const void *data, size_t n) {
    reserve(n);
    if (n) std::memcpy(buffer_.get() + pos_, data, n);
    pos_ += n;
}

void BinaryWriterImpl::writeUtf8(std::string_view s) {
    writeUint32(static_cast<uint32_t>(s.size()));
    writeBytes(s.data(), s.size());
}

void BinaryWriterImpl::writeKey(const Key &key) {
    // Int keys are a tag and four bytes; string keys are a tag, a one-byte length and the bytes,
    // with no terminator.
    if (key.isInt()) {
        writeByte(tag(KeyTag::Int));
        writeUint32(static_cast<uint32_t>(key.intValue()));
    } else {
        const std::string_view s = key.utf8();
        writeByte(tag(KeyTag::String));
        writeByte(static_cast<uint8_t>(s.size()));
        writeBytes(s.data(), s.size());
    }
}

int64_t BinaryWriterImpl::writeFrame(const Frame &frame) {
    const size_t start = pos_;
    // Four bytes are held for the length, which is known only after the key and value are written.
    reserve(4);
    pos_ += 4;
    writeKey(frame.key);
    if (!frame.deleted) write(frame.value());
    // The length includes the CRC that follows: a deleted frame with an int key has 4 + 1 + 4 = 9
    // bytes so far, so its length is 13.
    const auto length = static_cast<uint32_t>(pos_ - start + 4);
    std::memcpy(buffer_.get() + start, &length, 4);
    // The CRC covers the length field, the key and the value, but not itself.
    writeUint32(Crc32::compute(buffer_.get(), start, pos_ - start));
    return length;
}

void BinaryWriterImpl::write(const Value &value) {
    using K = Value::Kind;
    switch (value.kind()) {
    case K::Null: writeByte(tag(TypeTag::Null)); return;
    case K::Int:
        // Integers are stored as float64 under the Int tag; the reader truncates them back.
        writeByte(tag(TypeTag::Int));
        writeDouble(static_cast<double>(value.toInt()));
        return;
    case K::Double:
        writeByte(tag(TypeTag::Double));
        writeDouble(value.toDouble());
        return;
    case K::Bool:
        writeByte(tag(TypeTag::Bool));
        writeByte(value.toBool() ? 1 : 0);
        return;
    case K::String:
        writeByte(tag(TypeTag::String));
        writeUtf8(value.utf8());
        return;
    case K::LinkList: {
        const std::vector<Value> keys = value.linkKeys();
        const QByteArray name = value.linkBoxName().toLatin1();
        // The count of keys, a one-byte name length, the Latin-1 name, then each key in the key
        // encoding rather than as a tagged value.
        writeByte(tag(TypeTag::LinkList));
        writeUint32(static_cast<uint32_t>(keys.size()));
        writeByte(static_cast<uint8_t>(name.size()));
        writeBytes(name.constData(), static_cast<size_t>(name.size()));
        for (const Value &k : keys) writeKey(Key(k));
        return;
    }
    case K::Bytes: {
        const QByteArray b = value.toBytes();
        writeByte(tag(TypeTag::Bytes));
        writeUint32(static_cast<uint32_t>(b.size()));
        writeBytes(b.constData(), static_cast<size_t>(b.size()));
        return;
    }
    case K::IntList: {
        const auto items = value.toIntList();
        writeByte(tag(TypeTag::IntList));
        writeUint32(static_cast<uint32_t>(items.size()));
        // One reserve covers the whole payload, so the writeDouble calls in the loop never grow
        // the buffer.
        reserve(items.size() * 8);
        for (int64_t i : items) writeDouble(static_cast<double>(i));
        return;
    }
    case K::DoubleList: {
        const auto items = value.toDoubleList();
        writeByte(tag(TypeTag::DoubleList));
        writeUint32(static_cast<uint32_t>(items.size()));
        reserve(items.size() * 8);
        for (double d : items) writeDouble(d);
        return;
    }
    case K::BoolList: {
        const auto items = value.toBoolList();
        writeByte(tag(TypeTag::BoolList));
        writeUint32(static_cast<uint32_t>(items.size()));
        for (bool b : items) writeByte(b ? 1 : 0);
        return;
    }
    case K::StringList: {
        const auto items = value.toList();
        writeByte(tag(TypeTag::StringList));
        writeUint32(static_cast<uint32_t>(items.size()));
        for (const Value &s : items) writeUtf8(s.utf8());
        return;
    }
    case K::List: {
        const auto items = value.toList();
        writeByte(tag(TypeTag::List));
        writeUint32(static_cast<uint32_t>(items.size()));
        for (const Value &e : items) write(e);
        return;
    }
    case K::Map: {
        const Map m = value.toMap();
        writeByte(tag(TypeTag::Map));
        // Each entry is written as its key and then its value, and both go through write() as
        // tagged values.
        writeUint32(static_cast<uint32_t>(m.size()));
        for (const auto &e : m) {
            write(e.first);
            write(e.second);
        }
        return;
    }
    default: break;
    }
    // Other kinds need a registered adapter, which writes its type id as one byte and then its own
    // payload; with none registered, the write throws.
    const ResolvedAdapter *resolved = registry_.findAdapterForValue(value);
    if (!resolved)
        throw KevraError("Cannot write, unknown type: " + value.typeName() +
                         ". Did you forget to register an adapter?");
    writeByte(static_cast<uint8_t>(resolved->typeId));
    resolved->adapter->write(*this, value);
}

} // namespace kevra

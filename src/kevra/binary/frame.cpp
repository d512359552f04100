#include "kevra/binary/frame.h"

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/loaded_bytes.h"

namespace kevra {

std::shared_ptr<Frame> Frame::encoded(Key k, std::shared_ptr<const FrameSource> source, size_t at, size_t size) {
    auto frame = std::make_shared<Frame>(std::move(k), Value());
    auto e = std::make_shared<Encoded>();
    e->source = std::move(source);
    e->at = at;
    e->size = size;
    frame->encoded_ = std::move(e);
    return frame;
}

const Value &Frame::value() const {
    if (!encoded_) return value_;
    Encoded &e = *encoded_;
    std::call_once(e.once, [&e] { e.value = e.source->decode(e.at, e.size); });
    return e.value;
}

void Frame::decode(KeyStrings &keyStrings) const {
    if (!encoded_) return;
    Encoded &e = *encoded_;
    std::call_once(e.once, [&e, &keyStrings] { e.value = e.source->decode(e.at, e.size, keyStrings); });
}

std::optional<Value> Frame::field(std::string_view name) const {
    if (!encoded_) {
        if (!value_.isMap()) return std::nullopt;
        const Map map = value_.toMap();
        const Value *v = map.find(name);
        return v ? std::optional<Value>(*v) : std::nullopt;
    }
    const FrameSource &source = *encoded_->source;
    BinaryReaderImpl reader(source.bytes().data(), source.bytes().size(), source.registry());
    reader.seek(encoded_->at);
    reader._limitAvailableBytes(encoded_->size);
    return reader.findMapEntry(name);
}

QString Frame::toString() const {
    const QString len = length ? QString::number(*length) : QStringLiteral("null");
    const QString k = key.isInt() ? key.toString() : key.toString();
    if (deleted) return QStringLiteral("Frame.deleted(key: %1, length: %2)").arg(k, len);
    return QStringLiteral("Frame(key: %1, value: %2, length: %3, offset: %4)")
        .arg(k, value().debugString(), len)
        .arg(offset);
}

} // namespace kevra

/*
 * Holds a frame's value either decoded or as a reference into a FrameSource, and decodes it on
 * first access. value() and decode() decode at most once, and threads coordinate through the
 * atomic state_. decodedCopy() and field() read the encoded bytes without changing the frame.
 */
#include "kevra/binary/frame.h"

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/value_arena.h"

namespace kevra {

std::shared_ptr<Frame> Frame::encoded(Key k, std::shared_ptr<const FrameSource> source, size_t at, uint32_t size,
                                      uint32_t arenaBytes, detail::SlabCursor *slabs) {
    using Allocator = detail::SlabAllocator<Frame>;
    // With a slab cursor the frame is placed in slab memory. The value starts empty; source_ marks
    // it as still encoded.
    auto frame = slabs ? std::allocate_shared<Frame>(Allocator(slabs->room(Allocator::kRoom)), std::move(k), Value())
                       : std::make_shared<Frame>(std::move(k), Value());
    frame->source_ = std::move(source);
    frame->at_ = at;
    frame->size_ = size;
    frame->arenaBytes_ = arenaBytes;
    return frame;
}

// Not std::call_once: it wakes waiters with a system call after every decoding, waiting or not.
// Here a thread that has to wait says so first, and only then is it woken.
template <typename Decode> void Frame::decodeOnce(const Decode &decode) const {
    // A thread claims the decode by moving kEncoded to kDecoding. A thread that finds kDecoding
    // sets kWaited before it sleeps, so the decoder notifies only when a thread is waiting. A
    // failed compare-exchange reloads state, and the loop checks it again.
    uint8_t state = state_.load(std::memory_order_acquire);
    while (state != kReady) {
        if (state == kEncoded) {
            if (!state_.compare_exchange_weak(state, kDecoding, std::memory_order_acq_rel)) continue;
            try {
                value_ = decode();
            } catch (...) {
                // After a failure the state is kEncoded again, so a woken waiter or a later caller
                // retries the decode.
                if (state_.exchange(kEncoded, std::memory_order_acq_rel) == kWaited) state_.notify_all();
                throw;
            }
            if (state_.exchange(kReady, std::memory_order_acq_rel) == kWaited) state_.notify_all();
            return;
        }
        if (state == kDecoding && !state_.compare_exchange_weak(state, kWaited, std::memory_order_acq_rel)) continue;
        // This is also reached when state was already kWaited.
        state_.wait(kWaited, std::memory_order_acquire);
        state = state_.load(std::memory_order_acquire);
    }
}

const Value &Frame::value() const {
    if (source_ && state_.load(std::memory_order_acquire) != kReady)
        decodeOnce([this] { return source_->decodeChecked(at_, size_, arenaBytes_, FrameSource::Keeper::frame); });
    return value_;
}

void Frame::decode(KeyStrings &keyStrings, detail::SlabCursor *slabs) const {
    if (source_ && state_.load(std::memory_order_acquire) != kReady)
        decodeOnce([&] { return source_->decodeChecked(at_, size_, arenaBytes_, keyStrings, slabs); });
}

const uint8_t *Frame::encodedPlace() const {
    if (isDecoded()) return nullptr;
    const uint8_t *bytes = source_->bytes().resident();
    return bytes ? bytes + at_ : nullptr;
}

Value Frame::decodedCopy() const {
    // An encoded frame is decoded into a new value on each call and stays encoded.
    if (isDecoded()) return value_;
    return source_->decodeChecked(at_, size_, arenaBytes_, FrameSource::Keeper::caller);
}

std::optional<Value> Frame::field(std::string_view name) const {
    if (isDecoded()) return mapEntry(value_, name);
    // Only the named entry is decoded, using a reader over this frame's own bytes.
    const LoadedBytes::View view = source_->bytes().view(at_, size_);
    BinaryReaderImpl reader(view.data, size_, source_->registry());
    return reader.findMapEntry(name);
}

QString Frame::toString() const {
    // Printing the value goes through value(), which decodes an encoded frame.
    const QString len = length ? QString::number(*length) : QStringLiteral("null");
    const QString k = key.isInt() ? key.toString() : key.toString();
    if (deleted) return QStringLiteral("Frame.deleted(key: %1, length: %2)").arg(k, len);
    return QStringLiteral("Frame(key: %1, value: %2, length: %3, offset: %4)")
        .arg(k, value().debugString(), len)
        .arg(offset);
}

} // namespace kevra

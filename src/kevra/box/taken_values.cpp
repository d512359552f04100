#include "kevra/box/taken_values.h"

#include <algorithm>

#include <QThreadPool>

#include "kevra/binary/loaded_bytes.h"
#include "kevra/index/keystore.h"

namespace kevra {

void SourcePins::note(const Frame &frame) {
    const FrameSource *source = frame.source();
    if (!source || frame.isDecoded() || &source->bytes() == last_) return;
    last_ = &source->bytes();
    if (std::find(seen_.begin(), seen_.end(), last_) != seen_.end()) return;
    seen_.push_back(last_);
    pins_.push_back(last_->pin());
}

namespace {

class FrameValues final : public DetachedValues {
public:
    FrameValues(std::vector<FramePtr> frames, std::vector<std::shared_ptr<const void>> pins)
        : frames_(std::move(frames)), pins_(std::move(pins)) {}
    size_t size() const override { return frames_.size(); }
    const Key &key(size_t i) const override { return frames_[i]->key; }
    Value value(size_t i) const override { return frames_[i]->decodedCopy(); }
    std::optional<Value> field(size_t i, std::string_view name) const override { return frames_[i]->field(name); }

private:
    std::vector<FramePtr> frames_;
    std::vector<std::shared_ptr<const void>> pins_;
};

} // namespace

std::shared_ptr<const DetachedValues> takeValues(const Keystore &keystore) {
    std::vector<FramePtr> frames;
    frames.reserve(keystore.length());
    // One pass: a walk of a large index waits on memory at every node and frame.
    SourcePins pins;
    for (auto it = keystore.frames().begin(); it != keystore.frames().end(); ++it) {
        frames.push_back(it.frame());
        pins.note(*it.frame());
    }
    return std::make_shared<FrameValues>(std::move(frames), std::move(pins).take());
}

void letGo(std::shared_ptr<const DetachedValues> taken) {
    constexpr size_t kLarge = 16384;
    if (!taken || taken.use_count() > 1 || taken->size() < kLarge) return;
    QThreadPool::globalInstance()->start([taken = std::move(taken)]() mutable { taken.reset(); });
}

} // namespace kevra

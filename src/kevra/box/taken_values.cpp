#include "kevra/box/taken_values.h"

#include <algorithm>

#include "kevra/binary/loaded_bytes.h"
#include "kevra/free_on_worker.h"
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

class FrameValues final : public DetachedValues {
public:
    FrameValues(std::vector<FramePtr> frames, std::vector<std::shared_ptr<const void>> pins)
        : frames_(std::move(frames)), pins_(std::move(pins)) {}
    size_t size() const override { return frames_.size(); }
    const Key &key(size_t i) const override { return frames_[i]->key; }
    Value value(size_t i) const override { return frames_[i]->decodedCopy(); }
    std::optional<Value> field(size_t i, std::string_view name) const override { return frames_[i]->field(name); }
    const FramePtr &frame(size_t i) const { return frames_[i]; }
    void unpin() { pins_.clear(); }

private:
    std::vector<FramePtr> frames_;
    std::vector<std::shared_ptr<const void>> pins_;
};

namespace {

// Values taken earlier with some keys changed since: runs of the earlier ones, and between them the
// frames of the keys changed, in key order.
class PatchedValues final : public DetachedValues {
public:
    // A run of `count` entries of the base from `from` on, or (frame set) that one frame; `at` is
    // where the run starts among these values.
    struct Run {
        size_t at;
        size_t from;
        size_t count;
        FramePtr frame;
    };
    PatchedValues(std::shared_ptr<const FrameValues> base, std::vector<Run> runs, size_t size,
                  std::vector<std::shared_ptr<const void>> pins)
        : base_(std::move(base)), runs_(std::move(runs)), size_(size), pins_(std::move(pins)) {}
    size_t size() const override { return size_; }
    const Key &key(size_t i) const override { return frame(i)->key; }
    Value value(size_t i) const override { return frame(i)->decodedCopy(); }
    std::optional<Value> field(size_t i, std::string_view name) const override { return frame(i)->field(name); }

private:
    const FramePtr &frame(size_t i) const {
        const auto run = std::prev(std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t n, const Run &r) { return n < r.at; }));
        return run->frame ? run->frame : base_->frame(run->from + (i - run->at));
    }

    std::shared_ptr<const FrameValues> base_;
    std::vector<Run> runs_;
    size_t size_;
    std::vector<std::shared_ptr<const void>> pins_;
};

std::shared_ptr<const FrameValues> walk(const Keystore &keystore) {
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

} // namespace

std::shared_ptr<const DetachedValues> takeValues(const Keystore &keystore) { return walk(keystore); }

PatchableTake::PatchableTake(const Keystore &keystore) : base_(walk(keystore)) {}

std::shared_ptr<const FrameValues> PatchableTake::base() const { return base_; }

bool PatchableTake::note(const std::vector<FramePtr> &frames) {
    patched_.reset();
    // Each take looks up every changed key in the base; past this a walk costs less. A batch that
    // may take it past is not noted key by key: a delete of a hundred thousand keys would fill a set
    // of them on the UI thread only to drop it.
    const size_t most = base_->size() / 8;
    if (changed_.size() + frames.size() > most) return false;
    for (const FramePtr &f : frames) changed_.insert(f->key);
    return true;
}

std::shared_ptr<const DetachedValues> PatchableTake::take(const Keystore &keystore) {
    if (changed_.empty()) return base_;
    if (patched_) return patched_;
    std::vector<Key> keys(changed_.begin(), changed_.end());
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return defaultKeyComparator(a, b) < 0; });
    std::vector<PatchedValues::Run> runs;
    runs.reserve(2 * keys.size() + 1);
    SourcePins pins;
    size_t at = 0;
    size_t next = 0; // the first base entry not yet placed
    const size_t n = base_->size();
    auto keepBase = [&](size_t end) {
        if (end > next) runs.push_back({at, next, end - next, nullptr});
        at += end - next;
        next = end;
    };
    for (const Key &key : keys) {
        // The first base entry from `next` on whose key is not before this one.
        size_t lo = next, hi = n;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (defaultKeyComparator(base_->key(mid), key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        keepBase(lo);
        if (next < n && base_->key(next) == key) ++next; // replaced or deleted since
        if (FramePtr now = keystore.get(key)) {
            pins.note(*now);
            runs.push_back({at++, 0, 1, std::move(now)});
        }
    }
    keepBase(n);
    auto patched = std::make_shared<PatchedValues>(base_, std::move(runs), at, std::move(pins).take());
    // A write still pending may yet be rolled back, which notes nothing: kept only without one.
    if (keystore.pendingTransactions() == 0) patched_ = patched;
    return patched;
}

void letGo(std::shared_ptr<const FrameValues> taken) {
    constexpr size_t kLarge = 16384;
    if (!taken || taken.use_count() > 1) return;
    // No one else holds them: the pins go at once, so the bytes they held are let go when the
    // caller lets go of them, not once the worker has run.
    std::shared_ptr<FrameValues> owned = std::const_pointer_cast<FrameValues>(std::move(taken));
    owned->unpin();
    if (owned->size() >= kLarge) freeOnWorker([owned]() mutable { owned.reset(); });
}

} // namespace kevra

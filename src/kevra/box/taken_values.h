#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "kevra/binary/frame.h"
#include "kevra/box/box.h"

namespace kevra {

class Keystore;
class LoadedBytes;

// The loaded bytes that frames still encoded decode from, one pin per distinct source, held in
// memory while the pins live.
class SourcePins {
public:
    void note(const Frame &frame);
    std::vector<std::shared_ptr<const void>> take() && { return std::move(pins_); }

private:
    const LoadedBytes *last_ = nullptr;
    std::vector<const LoadedBytes *> seen_;
    std::vector<std::shared_ptr<const void>> pins_;
};

// The live values of a box in key order, as its frames: each value is decoded on request, on any
// thread, and the bytes it decodes from stay pinned while they live. Reads the index: only on the
// thread that owns it (the UI thread, or the worker opening the box before it is registered).
std::shared_ptr<const DetachedValues> takeValues(const Keystore &keystore);

class FrameValues;

// Values taken once (at opening, on the worker) and patched with the keys written since, so that a
// take after a few writes costs those writes rather than a walk of the whole index. Lives with its
// box on the UI thread; what take() returns is immutable and may go to any thread.
class PatchableTake {
public:
    explicit PatchableTake(const Keystore &keystore);
    // Notes the keys of a batch just applied to the index (also one to be rolled back: its keys are
    // looked up again at the next take). False once so many may have changed that a fresh walk is
    // as cheap (the take is then to be forgotten).
    bool note(const std::vector<FramePtr> &frames);
    // The box's values now, the keystore's index being the one taken from.
    std::shared_ptr<const DetachedValues> take(const Keystore &keystore);
    // The values taken first, for letting go.
    std::shared_ptr<const FrameValues> base() const;

private:
    std::shared_ptr<const FrameValues> base_;
    std::unordered_set<Key, KeyHash> changed_;
    std::shared_ptr<const DetachedValues> patched_; // the last patch, while no key changed since
};

// Drops a reference to values taken. When it is the last, their pins go at once and, for a large
// take, the frames on a worker: dropping a reference to each of hundreds of thousands waits on
// memory at every one.
void letGo(std::shared_ptr<const FrameValues> taken);

} // namespace kevra

#pragma once

#include <memory>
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

// Drops a reference to values taken. When it is the last of a large take, the frames are let go on
// a worker: dropping a reference to each of hundreds of thousands waits on memory at every one.
void letGo(std::shared_ptr<const DetachedValues> taken);

} // namespace kevra

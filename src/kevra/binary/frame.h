#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "kevra/key.h"
#include "kevra/value.h"

namespace kevra {

// One write of one key: a value, or a deletion. Shared between the key index and the file backend,
// which sets the offset once the frame's append has succeeded.
struct Frame {
    Key key;
    Value value;
    bool deleted = false;
    std::optional<int64_t> length; // absent until encoded or decoded
    int64_t offset = -1;           // -1 until the frame's place in the file is known

    Frame(Key k, Value v) : key(std::move(k)), value(std::move(v)) {}
    static Frame deletion(Key k) {
        Frame f(std::move(k), Value());
        f.deleted = true;
        return f;
    }

    QString toString() const;
    friend bool operator==(const Frame &a, const Frame &b) {
        return a.key == b.key && a.value == b.value && a.length == b.length && a.deleted == b.deleted;
    }
};

using FramePtr = std::shared_ptr<Frame>;

inline FramePtr makeFrame(Key k, Value v) { return std::make_shared<Frame>(std::move(k), std::move(v)); }
inline FramePtr makeDeletionFrame(Key k) { return std::make_shared<Frame>(Frame::deletion(std::move(k))); }

} // namespace kevra

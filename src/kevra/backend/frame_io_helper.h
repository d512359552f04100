#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "kevra/binary/loaded_bytes.h"
#include "kevra/binary/type_registry.h"
#include "kevra/index/keystore.h"

namespace kevra {

class File;

// What loading a box file found: how much of it holds intact frames, and why the rest does not.
struct Recovery {
    enum class Cause {
        None,             // every byte belongs to an intact frame
        TornLengthField,  // fewer than 4 bytes left for a length
        ImpossibleLength, // a length below the 8 bytes of the smallest frame
        FramePastEnd,     // a length that runs past the end of the file
        CrcMismatch,      // bytes that do not match their frame's CRC
    };
    int64_t keptBytes = 0;    // the end of the last intact frame, where the file is cut
    int64_t droppedBytes = 0; // from there to the end of the file
    Cause cause = Cause::None;

    bool needed() const { return cause != Cause::None; }
    static QString causeText(Cause cause);
};

// Decodes the frames of bytes into a key store without announcing anything.
class FrameHelper {
public:
    // Stops at the first frame that is not intact. A frame that is intact but cannot be decoded
    // throws, and the key store then holds the frames before it.
    static Recovery framesFromBytes(std::shared_ptr<const LoadedBytes> bytes, Keystore &keystore,
                                    const TypeRegistryImpl &registry);
    static Recovery framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry);
};

class FrameIoHelper : public FrameHelper {
public:
    // With `loaded`, also hands back the bytes the frames decode from.
    static Recovery framesFromFile(File &file, Keystore &keystore, const TypeRegistryImpl &registry,
                                   std::shared_ptr<LoadedBytes> *loaded = nullptr);
};

} // namespace kevra

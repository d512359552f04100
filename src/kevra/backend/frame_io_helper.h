#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "kevra/binary/loaded_bytes.h"
#include "kevra/binary/type_registry.h"
#include "kevra/index/keystore.h"

namespace kevra {

// Decodes the frames of bytes into a key store without announcing anything.
class FrameHelper {
public:
    // The offset of the first frame that is not intact, or -1 when every byte decoded.
    static int64_t framesFromBytes(std::shared_ptr<const LoadedBytes> bytes, Keystore &keystore,
                                   const TypeRegistryImpl &registry);
    static int64_t framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry);
};

class FrameIoHelper : public FrameHelper {
public:
    static int64_t framesFromFile(const QString &path, Keystore &keystore, const TypeRegistryImpl &registry);
};

} // namespace kevra

#include "kevra/backend/frame_io_helper.h"

#include "kevra/backend/file_handle.h"
#include "kevra/binary/binary_reader.h"

namespace kevra {

int64_t FrameHelper::framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry) {
    BinaryReaderImpl reader(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()),
                            registry);
    while (reader.availableBytes() != 0) {
        const auto offset = static_cast<int64_t>(reader.usedBytes());
        FramePtr frame = reader.readFrame(offset);
        if (!frame) return offset;
        keystore.insert(frame, false);
    }
    return -1;
}

QByteArray FrameIoHelper::readFile(const QString &path) { return readWholeFile(path); }

int64_t FrameIoHelper::framesFromFile(const QString &path, Keystore &keystore, const TypeRegistryImpl &registry) {
    return framesFromBytes(readFile(path), keystore, registry);
}

} // namespace kevra

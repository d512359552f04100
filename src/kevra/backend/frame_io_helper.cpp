#include "kevra/backend/frame_io_helper.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "kevra/backend/file_handle.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/parallel.h"

namespace kevra {

namespace {

// Files below this size are decoded on the calling thread alone.
constexpr size_t kParallelLoadBytes = 1 << 20;

int64_t loadSequentially(const std::shared_ptr<const FrameSource> &source, Keystore &keystore) {
    const LoadedBytes &bytes = source->bytes();
    BinaryReaderImpl reader(bytes.data(), bytes.size(), source->registry());
    while (reader.availableBytes() != 0) {
        const auto offset = static_cast<int64_t>(reader.usedBytes());
        FramePtr frame = reader.readEncodedFrame(offset, source);
        if (!frame) return offset;
        keystore.insert(frame, false);
    }
    return -1;
}

} // namespace

// Values stay encoded in the loaded bytes until they are read; loading checks every frame (its CRC,
// and its key and value as they would decode) so that a box that opens can be read.
// A large file is cut into frames by their length fields first; workers then check their share. The key store is filled afterwards, on the
// calling thread and in file order, up to the first frame that failed: exactly what a sequential
// load keeps, with the same error for the same first bad frame.
int64_t FrameHelper::framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry) {
    return framesFromBytes(std::make_shared<const LoadedBytes>(bytes), keystore, registry);
}

int64_t FrameHelper::framesFromBytes(std::shared_ptr<const LoadedBytes> bytes, Keystore &keystore,
                                     const TypeRegistryImpl &registry) {
    const auto source = std::make_shared<const FrameSource>(std::move(bytes), registry);
    const size_t size = source->bytes().size();
    if (size < kParallelLoadBytes || parallelCores() == 1) return loadSequentially(source, keystore);

    const uint8_t *data = source->bytes().data();
    std::vector<size_t> starts;
    starts.reserve(size / 256);
    size_t p = 0;
    while (size - p >= 4) {
        uint32_t length;
        std::memcpy(&length, data + p, 4);
        if (length < 8 || length > size - p) break;
        starts.push_back(p);
        p += length;
    }
    const size_t scanned = starts.size();
    // Where the length scan stopped, if anywhere: the end, or a torn or impossible length field.
    const bool scanReachedEnd = p == size;
    const size_t scanStop = p;

    std::vector<FramePtr> frames(scanned);
    struct Failure {
        size_t index = std::numeric_limits<size_t>::max();
        std::exception_ptr error; // null: the frame is not intact
    };
    const unsigned workers = sharesFor(scanned, 64);
    std::vector<Failure> failures(workers);
    runShares(workers, scanned, [&](unsigned w, size_t begin, size_t end) {
        BinaryReaderImpl reader(data, size, source->registry());
        for (size_t i = begin; i < end; ++i) {
            reader.seek(starts[i]);
            try {
                FramePtr f = reader.readEncodedFrame(static_cast<int64_t>(starts[i]), source);
                if (!f) {
                    failures[w].index = i;
                    return;
                }
                frames[i] = std::move(f);
            } catch (...) {
                failures[w].index = i;
                failures[w].error = std::current_exception();
                return;
            }
        }
    });

    Failure first;
    for (const Failure &f : failures)
        if (f.index < first.index) first = f;
    if (first.index != std::numeric_limits<size_t>::max() && first.error) {
        std::rethrow_exception(first.error);
    }
    const size_t keep = std::min(first.index, scanned);
    for (size_t i = 0; i < keep; ++i) keystore.insert(frames[i], false);
    frames.clear();
    if (keep < scanned) return static_cast<int64_t>(starts[keep]);
    return scanReachedEnd ? -1 : static_cast<int64_t>(scanStop);
}

std::shared_ptr<const LoadedBytes> FrameIoHelper::readFile(const QString &path) { return readWholeFile(path); }

int64_t FrameIoHelper::framesFromFile(const QString &path, Keystore &keystore, const TypeRegistryImpl &registry) {
    return framesFromBytes(readFile(path), keystore, registry);
}

} // namespace kevra

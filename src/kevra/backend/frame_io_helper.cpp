#include "kevra/backend/frame_io_helper.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#include "kevra/backend/file_handle.h"
#include "kevra/binary/binary_reader.h"

namespace kevra {

namespace {

// Files below this size are decoded on the calling thread alone.
constexpr size_t kParallelLoadBytes = 1 << 20;

int64_t loadSequentially(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry) {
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

} // namespace

// A large file is cut into frames by their length fields first; workers then check the CRCs and
// decode their share, each into values of its own. The key store is filled afterwards, on the
// calling thread and in file order, up to the first frame that failed: exactly what a sequential
// load keeps, with the same error for the same first bad frame.
int64_t FrameHelper::framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry) {
    const auto size = static_cast<size_t>(bytes.size());
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (size < kParallelLoadBytes || cores == 1) return loadSequentially(bytes, keystore, registry);

    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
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
    const unsigned workers = static_cast<unsigned>(std::min<size_t>(cores, std::max<size_t>(1, scanned / 64)));
    std::vector<Failure> failures(workers);
    auto work = [&](unsigned w) {
        const size_t begin = scanned * w / workers;
        const size_t end = scanned * (w + 1) / workers;
        BinaryReaderImpl reader(data, size, registry);
        for (size_t i = begin; i < end; ++i) {
            reader.seek(starts[i]);
            try {
                FramePtr f = reader.readFrame(static_cast<int64_t>(starts[i]));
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
    };
    {
        std::vector<std::thread> threads;
        for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work, w);
        work(0);
        for (auto &t : threads) t.join();
    }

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

QByteArray FrameIoHelper::readFile(const QString &path) { return readWholeFile(path); }

int64_t FrameIoHelper::framesFromFile(const QString &path, Keystore &keystore, const TypeRegistryImpl &registry) {
    return framesFromBytes(readFile(path), keystore, registry);
}

} // namespace kevra

#include "kevra/backend/frame_io_helper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>

#include "kevra/backend/file_system.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/wire_format.h"
#include "kevra/file_mapping.h"
#include "kevra/huge_blocks.h"
#include "kevra/parallel.h"
#include "kevra/value_arena.h"

namespace kevra {

namespace {

using detail::HugeVector;

// Why the bytes at `offset` are not an intact frame: the checks of the frame decoder, in its order.
Recovery::Cause causeAt(const uint8_t *data, size_t size, size_t offset) {
    const size_t left = size - offset;
    if (left < 4) return Recovery::Cause::TornLengthField;
    uint32_t length;
    std::memcpy(&length, data + offset, 4);
    if (length < 8) return Recovery::Cause::ImpossibleLength;
    if (length > left) return Recovery::Cause::FramePastEnd;
    return Recovery::Cause::CrcMismatch;
}

Recovery recoveryAt(const LoadedBytes &bytes, int64_t offset) {
    Recovery r;
    r.keptBytes = offset < 0 ? static_cast<int64_t>(bytes.size()) : offset;
    if (offset < 0) return r;
    r.droppedBytes = static_cast<int64_t>(bytes.size()) - offset;
    r.cause = causeAt(bytes.data(), bytes.size(), static_cast<size_t>(offset));
    return r;
}

// Files below this size are checked on the calling thread alone.
constexpr size_t kParallelLoadBytes = 1 << 20;
// A large file is read in pieces of this size, its frames found in each piece while it is fresh.
constexpr size_t kReadPiece = 8 << 20;
// Files from this size on are mapped rather than read (below it, one allocation of the heap's).
constexpr size_t kMapBytes = 2 << 20;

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

size_t keyArenaBytes(size_t utf8Bytes) { return detail::kArenaHeaderBytes + detail::stringNodeBytes(utf8Bytes); }

// Follows the frames' length fields through a file's bytes, as far as they have arrived.
class FrameStarts {
public:
    explicit FrameStarts(size_t total) : total_(total) {}

    // Notes every frame whose length field lies in the first `available` bytes.
    void advance(const uint8_t *data, size_t available) {
        while (!stopped_ && p_ + 4 <= available) {
            // Each length field is known only once the one before it has been read: the memory
            // ahead is asked for in a stream, or each frame would wait for its own.
            for (const size_t until = std::min(available, p_ + kStreamAhead); fetched_ < until; fetched_ += 64)
                __builtin_prefetch(data + fetched_);
            uint32_t length;
            std::memcpy(&length, data + p_, 4);
            if (length < 8 || length > total_ - p_) {
                stopped_ = true;
                return;
            }
            starts_.push_back(p_);
            // A string key's length lies beside the frame's: what its key will take is known here.
            if (p_ + 6 <= available && data[p_ + 4] == wire::tag(wire::KeyTag::String))
                keyBytes_ += keyArenaBytes(data[p_ + 5]);
            p_ += length;
        }
    }

    const HugeVector<size_t> &starts() const { return starts_; }
    // What the frames' string keys take as arenas of their own, for the frames noted so far.
    size_t keyBytes() const { return keyBytes_; }
    // Where the scan ended: the end of the bytes, or a torn or impossible length field.
    size_t end() const { return p_; }

private:
    static constexpr size_t kStreamAhead = 8192;
    size_t total_;
    size_t p_ = 0;
    size_t fetched_ = 0; // asked for up to here
    bool stopped_ = false;
    // Fresh memory of a load's size: in huge blocks, as are the load's other lists.
    HugeVector<size_t> starts_;
    size_t keyBytes_ = 0;
};

// A piece of the frames that one worker checks in one go: about this many bytes of the file.
constexpr size_t kCheckPieceBytes = 256 << 10;

// Workers check the frames piece by piece (CRC, and key and value as they would decode). Between
// pieces of its own, the calling thread fills the key store in file order with the pieces checked
// so far, up to the first frame that failed: exactly what a sequential load keeps, with the same
// error for the same first bad frame, and no filling of the whole store left for the end.
int64_t checkInParallel(const std::shared_ptr<const FrameSource> &source, const FrameStarts &found,
                        Keystore &keystore) {
    const uint8_t *data = source->bytes().data();
    const size_t size = source->bytes().size();
    const HugeVector<size_t> &starts = found.starts();
    const size_t scanned = starts.size();
    constexpr size_t kNone = std::numeric_limits<size_t>::max();

    std::vector<size_t> pieceStart; // the first frame of each piece, then scanned
    for (size_t i = 0; i < scanned; ++i)
        if (pieceStart.empty() || starts[i] - starts[pieceStart.back()] >= kCheckPieceBytes) pieceStart.push_back(i);
    const size_t pieces = pieceStart.size();
    pieceStart.push_back(scanned);

    HugeVector<FramePtr> frames(scanned);
    HugeVector<size_t> hashes(scanned); // of the keys, on the workers: they have just made them
    struct Piece {
        std::atomic<bool> checked{false};
        size_t failedAt = kNone;   // the first frame in it that failed
        std::exception_ptr error;  // null: that frame is not intact
    };
    std::unique_ptr<Piece[]> done(new Piece[pieces]);
    std::atomic<size_t> firstFailure{kNone}; // pieces after it need no check
    const unsigned workers = std::min<unsigned>(sharesFor(scanned, 64), static_cast<unsigned>(pieces));
    // A source of its own for each worker: every frame holds its source, and one count shared by
    // all workers would be fought over.
    std::vector<std::shared_ptr<const FrameSource>> own(workers);
    // The frames and keys each worker makes are cut from slabs of its own: a hundred thousand
    // small allocations would each take the heap's lock and fault its fresh pages in one by one.
    const size_t frameBytes = detail::alignNode(detail::SlabAllocator<Frame>::kRoom);
    const size_t plannedBytes = (scanned * frameBytes + found.keyBytes()) / workers + frameBytes;
    std::vector<std::unique_ptr<detail::SlabCursor>> slabs(workers);

    auto check = [&](unsigned w, size_t piece) {
        Piece &p = done[piece];
        if (pieceStart[piece] < firstFailure.load(std::memory_order_relaxed)) {
            if (!own[w]) {
                own[w] = std::make_shared<const FrameSource>(source->sharedBytes(), source->registry());
                slabs[w] = std::make_unique<detail::SlabCursor>(plannedBytes, detail::kHugePageBytes);
            }
            BinaryReaderImpl reader(data, size, own[w]->registry());
            for (size_t i = pieceStart[piece]; i < pieceStart[piece + 1]; ++i) {
                reader.seek(starts[i]);
                try {
                    FramePtr f = reader.readEncodedFrame(static_cast<int64_t>(starts[i]), own[w], slabs[w].get());
                    if (!f) {
                        p.failedAt = i;
                        break;
                    }
                    hashes[i] = f->key.hash();
                    frames[i] = std::move(f);
                } catch (...) {
                    p.failedAt = i;
                    p.error = std::current_exception();
                    break;
                }
            }
            for (size_t seen = firstFailure.load(std::memory_order_relaxed); p.failedAt < seen;)
                if (firstFailure.compare_exchange_weak(seen, p.failedAt, std::memory_order_relaxed)) break;
        }
        p.checked.store(true, std::memory_order_release);
    };

    keystore.reserve(scanned);
    size_t filled = 0; // pieces whose frames are in the key store
    size_t keep = scanned;
    std::exception_ptr error;
    auto fill = [&] {
        for (; keep == scanned && filled < pieces && done[filled].checked.load(std::memory_order_acquire); ++filled) {
            const Piece &p = done[filled];
            const size_t end = std::min(pieceStart[filled + 1], p.failedAt);
            // The key store's slots lie at random: asked for a few frames ahead, they come in
            // while the frames before are filled in.
            constexpr size_t kAhead = 8;
            for (size_t i = pieceStart[filled]; i < end; ++i) {
                if (i + kAhead < end) keystore.prefetch(hashes[i + kAhead]);
                keystore.insert(frames[i], false, hashes[i]);
            }
            if (p.failedAt != kNone) {
                keep = p.failedAt;
                error = p.error;
            }
        }
    };
    runPieces(workers, pieces, check, fill);
    frames.clear();
    if (error) std::rethrow_exception(error);
    if (keep < scanned) return static_cast<int64_t>(starts[keep]);
    return found.end() == size ? -1 : static_cast<int64_t>(found.end());
}

} // namespace

QString Recovery::causeText(Cause cause) {
    switch (cause) {
    case Cause::None: return QStringLiteral("intact");
    case Cause::TornLengthField: return QStringLiteral("torn length field");
    case Cause::ImpossibleLength: return QStringLiteral("impossible frame length");
    case Cause::FramePastEnd: return QStringLiteral("frame runs past the end of the file");
    case Cause::CrcMismatch: return QStringLiteral("CRC mismatch");
    }
    return QString();
}

// Values stay encoded in the loaded bytes until they are read; loading checks every frame so that
// a box that opens can be read.
Recovery FrameHelper::framesFromBytes(const QByteArray &bytes, Keystore &keystore, const TypeRegistryImpl &registry) {
    return framesFromBytes(std::make_shared<const LoadedBytes>(bytes), keystore, registry);
}

Recovery FrameHelper::framesFromBytes(std::shared_ptr<const LoadedBytes> bytes, Keystore &keystore,
                                      const TypeRegistryImpl &registry) {
    const auto source = std::make_shared<const FrameSource>(std::move(bytes), registry);
    const size_t size = source->bytes().size();
    if (size < kParallelLoadBytes || parallelCores() == 1)
        return recoveryAt(source->bytes(), loadSequentially(source, keystore));
    FrameStarts found(size);
    found.advance(source->bytes().data(), size);
    return recoveryAt(source->bytes(), checkInParallel(source, found, keystore));
}

Recovery FrameIoHelper::framesFromFile(File &file, Keystore &keystore, const TypeRegistryImpl &registry,
                                       std::shared_ptr<LoadedBytes> *loadedBytes) {
    const auto size = static_cast<size_t>(file.length());
    const bool parallel = size >= kParallelLoadBytes && parallelCores() > 1;
    // A large file is mapped: its pages are in the page cache already, where a copy would take as
    // much fresh memory, each page of it zeroed and faulted in.
    if (size >= kMapBytes) {
        if (std::shared_ptr<detail::FileMapping> mapping = file.map(size)) {
            auto mapped = std::make_shared<LoadedBytes>(std::move(mapping));
            if (loadedBytes) *loadedBytes = mapped;
            if (!parallel) return framesFromBytes(std::shared_ptr<const LoadedBytes>(std::move(mapped)), keystore, registry);
            FrameStarts found(size);
            found.advance(mapped->data(), size);
            const auto source = std::make_shared<const FrameSource>(std::move(mapped), registry);
            return recoveryAt(source->bytes(), checkInParallel(source, found, keystore));
        }
    }
    auto bytes = std::make_shared<LoadedBytes>(size);
    if (loadedBytes) *loadedBytes = bytes;
    // Frame boundaries are found piece by piece as a large file is read: a later pass over the
    // whole buffer would wait on memory at every frame.
    FrameStarts found(size);
    const size_t piece = parallel ? kReadPiece : size;
    size_t loaded = 0;
    while (loaded < size) {
        const size_t got =
            file.readAt(bytes->data() + loaded, std::min(piece, size - loaded), static_cast<int64_t>(loaded));
        if (got == 0) break;
        loaded += got;
        if (parallel) found.advance(bytes->data(), loaded);
    }
    if (!parallel || loaded < size) {
        // A small file, or one that shrank while it was read: what is there.
        bytes->truncate(loaded);
        return framesFromBytes(std::shared_ptr<const LoadedBytes>(std::move(bytes)), keystore, registry);
    }
    const auto source = std::make_shared<const FrameSource>(std::move(bytes), registry);
    return recoveryAt(source->bytes(), checkInParallel(source, found, keystore));
}

} // namespace kevra

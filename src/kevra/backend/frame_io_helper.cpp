#include "kevra/backend/frame_io_helper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#include "kevra/backend/file_system.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/wire_format.h"
#include "kevra/file_mapping.h"
#include "kevra/huge_blocks.h"
#include "kevra/parallel.h"
#include "kevra/value_arena.h"

namespace kevra {

namespace {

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

// A piece of the frames that one worker checks in one go: about this many bytes of the file.
constexpr size_t kCheckPieceBytes = 256 << 10;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

// The frames of one piece: found by the scan, then checked by a worker.
struct Piece {
    size_t first = 0;            // the number of the frames before it
    std::vector<size_t> starts;  // where its frames start
    std::vector<FramePtr> frames; // checked, up to failedAt
    std::vector<size_t> hashes;  // of the keys, on the workers: they have just made them
    std::atomic<bool> checked{false};
    size_t failedAt = kNone;     // the first of its frames that failed
    std::exception_ptr error;    // null: that frame is not intact
};

// Follows the frames' length fields through a file's bytes, as far as they have arrived, and
// hands out each piece as soon as its frames are known: workers check it while the scan goes on.
class FrameScan {
public:
    explicit FrameScan(size_t total)
        : total_(total), capacity_(total / kCheckPieceBytes + 2), pieces_(new Piece[capacity_]) {}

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
            Piece &open = pieces_[count_];
            if (!open.starts.empty() && p_ - open.starts.front() >= kCheckPieceBytes) {
                publish();
                pieces_[count_].first = frames_;
            }
            pieces_[count_].starts.push_back(p_);
            ++frames_;
            p_ += length;
        }
    }
    // No more frames: the last piece is handed out too.
    void finish() {
        if (!pieces_[count_].starts.empty()) publish();
        done_.store(true, std::memory_order_release);
    }

    // The pieces handed out so far; all there are once done() (asked first).
    size_t published() const { return published_.load(std::memory_order_acquire); }
    bool done() const { return done_.load(std::memory_order_acquire); }
    Piece &piece(size_t i) const { return pieces_[i]; }
    size_t frames() const { return frames_; }
    // Where the scan ended: the end of the bytes, or a torn or impossible length field.
    size_t end() const { return p_; }

private:
    void publish() { published_.store(++count_, std::memory_order_release); }

    static constexpr size_t kStreamAhead = 8192;
    size_t total_;
    size_t capacity_; // every piece but the last spans kCheckPieceBytes at least
    std::unique_ptr<Piece[]> pieces_;
    size_t count_ = 0; // pieces complete
    std::atomic<size_t> published_{0};
    std::atomic<bool> done_{false};
    size_t frames_ = 0;
    size_t p_ = 0;
    size_t fetched_ = 0; // asked for up to here
    bool stopped_ = false;
};

// Workers check the frames piece by piece (CRC, and key and value as they would decode), each
// piece as soon as the scan has handed it out; scan() runs on the calling thread meanwhile (and
// may find nothing more). Then the calling thread checks pieces too, and between them fills the key
// store in file order with the pieces checked so far, up to the first frame that failed: exactly
// what a sequential load keeps, with the same error for the same first bad frame.
template <typename Scan>
int64_t checkInParallel(const std::shared_ptr<const FrameSource> &source, FrameScan &found, const Scan &scan,
                        Keystore &keystore) {
    const uint8_t *data = source->bytes().data();
    const size_t size = source->bytes().size();
    std::atomic<size_t> firstFailure{kNone}; // frames after it need no check
    const unsigned workers = std::min<unsigned>(parallelCores(), static_cast<unsigned>(size / kCheckPieceBytes + 1));
    // A source of its own for each worker: every frame holds its source, and one count shared by
    // all workers would be fought over.
    std::vector<std::shared_ptr<const FrameSource>> own(workers);
    // The frames and keys each worker makes are cut from slabs of its own: a hundred thousand
    // small allocations would each take the heap's lock and fault its fresh pages in one by one.
    // Records take about a quarter of their stored size so; a plan that falls short goes on in
    // slabs of a huge page or two.
    const size_t plannedBytes = size / 4 / workers + detail::SlabAllocator<Frame>::kRoom;
    std::vector<std::unique_ptr<detail::SlabCursor>> slabs(workers);

    auto check = [&](unsigned w, Piece &p) {
        if (p.first < firstFailure.load(std::memory_order_relaxed)) {
            if (!own[w]) {
                own[w] = std::make_shared<const FrameSource>(source->sharedBytes(), source->registry());
                slabs[w] = std::make_unique<detail::SlabCursor>(plannedBytes, detail::kHugePageBytes);
            }
            BinaryReaderImpl reader(data, size, own[w]->registry());
            p.frames.reserve(p.starts.size());
            p.hashes.reserve(p.starts.size());
            for (size_t i = 0; i < p.starts.size(); ++i) {
                reader.seek(p.starts[i]);
                try {
                    FramePtr f = reader.readEncodedFrame(static_cast<int64_t>(p.starts[i]), own[w], slabs[w].get());
                    if (!f) {
                        p.failedAt = i;
                        break;
                    }
                    p.hashes.push_back(f->key.hash());
                    p.frames.push_back(std::move(f));
                } catch (...) {
                    p.failedAt = i;
                    p.error = std::current_exception();
                    break;
                }
            }
            const size_t failed = p.failedAt == kNone ? kNone : p.first + p.failedAt;
            for (size_t seen = firstFailure.load(std::memory_order_relaxed); failed < seen;)
                if (firstFailure.compare_exchange_weak(seen, failed, std::memory_order_relaxed)) break;
        }
        p.checked.store(true, std::memory_order_release);
    };

    size_t filled = 0; // pieces whose frames are in the key store
    const Piece *failedPiece = nullptr;
    std::exception_ptr error;
    auto fill = [&] {
        for (; !failedPiece && filled < found.published() && found.piece(filled).checked.load(std::memory_order_acquire);
             ++filled) {
            Piece &p = found.piece(filled);
            const size_t end = std::min(p.frames.size(), p.failedAt);
            // The key store's slots lie at random: asked for a few frames ahead, they come in
            // while the frames before are filled in.
            constexpr size_t kAhead = 8;
            for (size_t i = 0; i < end; ++i) {
                if (i + kAhead < end) keystore.prefetch(p.hashes[i + kAhead]);
                keystore.insert(p.frames[i], false, p.hashes[i]);
            }
            std::vector<FramePtr>().swap(p.frames);
            if (p.failedAt != kNone) {
                failedPiece = &p;
                error = p.error;
            }
        }
    };

    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::exception_ptr> errors(workers);
    auto take = [&](unsigned w, bool caller) {
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const size_t k = next.fetch_add(1, std::memory_order_relaxed);
                for (;;) {
                    const bool done = found.done();
                    if (k < found.published()) break;
                    if (done) return;
                    std::this_thread::yield();
                }
                check(w, found.piece(k));
                if (caller) fill();
            }
        } catch (...) {
            errors[w] = std::current_exception();
            stop.store(true, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(take, w, false);
    try {
        scan();
        found.finish();
    } catch (...) {
        errors[0] = std::current_exception();
        stop.store(true);
        found.finish();
    }
    keystore.reserve(found.frames());
    if (!errors[0]) take(0, true);
    for (auto &t : threads) t.join();
    for (const auto &e : errors)
        if (e) std::rethrow_exception(e);
    fill();
    if (error) std::rethrow_exception(error);
    if (failedPiece) return static_cast<int64_t>(failedPiece->starts[failedPiece->failedAt]);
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
    FrameScan found(size);
    const auto scan = [&] { found.advance(source->bytes().data(), size); };
    return recoveryAt(source->bytes(), checkInParallel(source, found, scan, keystore));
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
            const auto source = std::make_shared<const FrameSource>(std::move(mapped), registry);
            FrameScan found(size);
            const auto scan = [&] { found.advance(source->bytes().data(), size); };
            return recoveryAt(source->bytes(), checkInParallel(source, found, scan, keystore));
        }
    }
    auto bytes = std::make_shared<LoadedBytes>(size);
    if (loadedBytes) *loadedBytes = bytes;
    // Frame boundaries are found piece by piece as a large file is read: a later pass over the
    // whole buffer would wait on memory at every frame.
    FrameScan found(size);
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
    return recoveryAt(source->bytes(), checkInParallel(source, found, [] {}, keystore));
}

} // namespace kevra

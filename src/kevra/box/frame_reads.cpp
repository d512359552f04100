// Reads of chosen frames of a box without opening it: what a caller that keeps the places of
// values elsewhere (figures beside an archive) needs, with the format and the lock kept here.

#include <algorithm>

#include <QCoreApplication>
#include <QThreadPool>

#include "kevra/backend/storage_backend_vm.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/box/box_impl.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"

namespace kevra {

namespace {

// Frames closer than this are read in one go.
constexpr int64_t kReadGap = 256 * 1024;

using Places = std::vector<std::pair<Key, FramePlace>>;

// Holds the frames read for the places, in the callers' order. value() returns the frame's
// decodedCopy on each call.
class PlacedValues final : public DetachedValues {
public:
    explicit PlacedValues(std::vector<FramePtr> frames) : frames_(std::move(frames)) {}
    size_t size() const override { return frames_.size(); }
    const Key &key(size_t i) const override { return frames_[i]->key; }
    Value value(size_t i) const override { return frames_[i]->decodedCopy(); }
    std::optional<Value> field(size_t i, std::string_view name) const override { return frames_[i]->field(name); }

private:
    std::vector<FramePtr> frames_;
};

// The result when the places no longer match the box: it carries no values, only the reason text.
FramesRead stale(QString detail) { return {FramesRead::Outcome::Stale, nullptr, std::move(detail)}; }

QString placeText(const std::pair<Key, FramePlace> &p) {
    return QStringLiteral("%1 at %2 (%3 bytes)").arg(p.first.toString()).arg(p.second.offset).arg(p.second.length);
}

// A place matches only a live frame of the same key at the same offset whose length is known and
// equal. For example, a frame at 4096 of 120 bytes fails a place at 4096 of 128 bytes.
bool frameIsAt(const FramePtr &f, const std::pair<Key, FramePlace> &p) {
    return f && !f->deleted && f->key == p.first && f->offset == p.second.offset && f->length &&
           *f->length == int64_t(p.second.length);
}

// With the box open, each place is checked against the keystore's frame for its key. One mismatch
// makes the whole read stale, and no file is touched.
FramesRead fromIndex(BoxBaseImpl &box, const Places &places) {
    std::vector<FramePtr> frames;
    frames.reserve(places.size());
    for (const auto &p : places) {
        FramePtr f = box.keystore().get(p.first);
        if (!frameIsAt(f, p)) return stale(QStringLiteral("no frame of ") + placeText(p));
        frames.push_back(std::move(f));
    }
    return {FramesRead::Outcome::Read, std::make_shared<PlacedValues>(std::move(frames)), {}};
}

// On a worker, with nothing of the engine touched but its (fixed) adapters and file operations.
FramesRead fromFile(const std::shared_ptr<FileSystem> &files, const QString &boxPath, const QString &lockPath,
                    const TypeRegistryImpl &registry, const Places &places) {
    // A negative offset or a zero length cannot be a stored frame, so the read fails before any
    // lock is taken.
    for (const auto &p : places)
        if (p.second.offset < 0 || p.second.length == 0) return stale(QStringLiteral("no place for ") + placeText(p));
    if (!files->exists(boxPath)) return stale(QStringLiteral("no box file"));
    // The lock is taken and given back as an opening of the box does, lock file and all.
    StorageBackendVm holder(boxPath, lockPath, files);
    try {
        holder.lock();
    } catch (const FileSystemError &e) {
        // A lock that cannot be taken gives Busy, not Stale, because the places were never
        // checked.
        return {FramesRead::Outcome::Busy, nullptr, QString::fromUtf8(e.what())};
    }
    std::unique_ptr<File> file = files->open(boxPath, FileSystem::Mode::Read);
    const int64_t fileSize = file->length();
    // Places are visited in offset order through an index array, so each frame is stored back at
    // its caller's position.
    std::vector<size_t> byPlace(places.size());
    for (size_t i = 0; i < byPlace.size(); ++i) byPlace[i] = i;
    std::sort(byPlace.begin(), byPlace.end(),
              [&](size_t a, size_t b) { return places[a].second.offset < places[b].second.offset; });
    std::vector<FramePtr> frames(places.size());
    // Each pass groups the sorted places into one span, adding the next place while it starts no
    // more than kReadGap past the span's end. For example, 0 (100 bytes) and 200000 (50 bytes)
    // make one read of 0..200050, while a place at 500000 starts a new span.
    for (size_t first = 0; first < byPlace.size();) {
        const int64_t start = places[byPlace[first]].second.offset;
        int64_t end = start + places[byPlace[first]].second.length;
        size_t last = first + 1;
        for (; last < byPlace.size(); ++last) {
            const FramePlace &at = places[byPlace[last]].second;
            if (at.offset > end + kReadGap) break;
            end = std::max(end, at.offset + int64_t(at.length));
        }
        // A span that runs past the file's present end makes the read stale.
        if (end > fileSize) return stale(QStringLiteral("the file ends before byte %1").arg(end));
        auto bytes = std::make_shared<LoadedBytes>(size_t(end - start));
        // A short read is treated the same way as a file that is too short.
        if (file->readAt(bytes->data(), size_t(end - start), start) != size_t(end - start))
            return stale(QStringLiteral("the file ends before byte %1").arg(end));
        // All frames of one span share one loaded buffer and one FrameSource.
        auto source = std::make_shared<const FrameSource>(bytes, registry);
        BinaryReaderImpl reader(bytes->data(), bytes->size(), registry);
        for (size_t k = first; k < last; ++k) {
            const auto &p = places[byPlace[k]];
            // Offsets inside the buffer are relative to the span's start.
            reader.seek(size_t(p.second.offset - start));
            FramePtr frame;
            try {
                frame = reader.readEncodedFrame(p.second.offset, source);
            } catch (const std::exception &e) {
                return stale(QStringLiteral("unreadable frame of %1: %2").arg(placeText(p), QString::fromUtf8(e.what())));
            }
            // Bytes that parse but carry another key, offset or length make the read stale.
            if (!frameIsAt(frame, p)) return stale(QStringLiteral("no intact frame of ") + placeText(p));
            frames[byPlace[k]] = std::move(frame);
        }
        first = last;
    }
    return {FramesRead::Outcome::Read, std::make_shared<PlacedValues>(std::move(frames)), {}};
}

} // namespace

std::optional<FramePlace> BoxBase::placeOf(const Key &, const Value &) const { return std::nullopt; }

// Gives a place only for a live frame already on file (offset not negative, length known) whose
// value shares payload identity with the caller's value.
std::optional<FramePlace> BoxBaseImpl::placeOf(const Key &key, const Value &value) const {
    const FramePtr f = keystore_.get(key);
    // Identity, not equality: an equal value stored under another key has a frame of its own.
    if (!f || f->deleted || f->offset < 0 || !f->length || !value.payloadIdentity() ||
        f->value().payloadIdentity() != value.payloadIdentity())
        return std::nullopt;
    return FramePlace{f->offset, uint32_t(*f->length)};
}

// Three paths: an open box is answered at once from its index; a name being opened or closed gives
// Busy; otherwise the file is read on a pool thread.
QFuture<FramesRead> KevraImpl::readFrames(const QString &name, Places places) {
    const QString n = name.toLower();
    if (auto it = boxes_.find(n); it != boxes_.end()) return readyFuture(fromIndex(*it->second, places));
    if (opening_.count(n) || closing_.count(n))
        return readyFuture(FramesRead{FramesRead::Outcome::Busy, nullptr, QStringLiteral("being opened or closed")});
    if (!homePath_ || homePath_->isEmpty())
        return failedFuture<FramesRead>(KevraError(QStringLiteral("You need to initialize Kevra or provide a path to store the box.")));
    // The separator comes from the manager set by init, or from one selected for the current file
    // system.
    const QChar sep = (manager_ ? *manager_ : BackendManager::select(files_)).separator();
    QString home = *homePath_;
    // A trailing separator is dropped so the stem never has a doubled one.
    if (home.endsWith(sep)) home.chop(1);
    const QString stem = home + sep + n;
    // An opening of the name from now on waits for the file, as it does for a closing box.
    boxClosing(n);
    // The worker gets copies: the engine may be gone before it ends.
    auto registry = std::make_shared<TypeRegistryImpl>();
    // The adapters are copied into a fresh registry here, on the calling thread, so the worker
    // never reads the engine's own.
    for (const ResolvedAdapter &a : adapters()) registry->registerAdapter(a.adapter);
    Completion<FramesRead> done;
    QThreadPool::globalInstance()->start([this, alive = aliveToken(), n, done, files = files_, stem, registry,
                                          places = std::move(places)]() mutable {
        // The result and any error reach the UI thread through the queued lambda. A shared pointer
        // carries the result into it.
        auto result = std::make_shared<std::optional<FramesRead>>();
        std::exception_ptr error;
        try {
            *result = fromFile(files, stem + QStringLiteral(".kevra"), stem + QStringLiteral(".lock"), *registry, places);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, n, done, result, error] {
                // Pairs with the boxClosing above and starts any opening that waited for the file.
                // It is skipped when the engine is gone, but the future still completes.
                if (!alive.expired()) boxClosed(n);
                if (error)
                    done.fail(error);
                else
                    done.succeed(std::move(**result));
            },
            Qt::QueuedConnection);
    });
    return done.future();
}

} // namespace kevra

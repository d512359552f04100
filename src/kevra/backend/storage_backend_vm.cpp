#include "kevra/backend/storage_backend_vm.h"

#include <algorithm>
#include <cerrno>

#include <QDebug>
#include <QDir>

#include "kevra/backend/buffered_io.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/error.h"

namespace kevra {

StorageBackendVm::StorageBackendVm(QString boxPath, QString lockPath, std::shared_ptr<FileSystem> files)
    : path_(std::move(boxPath)), lockPath_(std::move(lockPath)), files_(std::move(files)) {}

// A backend dropped without close (an opening that failed after the lock) still frees its lock file.
StorageBackendVm::~StorageBackendVm() {
    try {
        closeInternal();
    } catch (...) {
    }
}

// The holder deletes the lock file when it closes the box, before it lets go of the lock. An
// opener that opened the file just before that gets the lock of a file no longer at the path,
// while the next opener makes and locks a new one there: the lock counts only when the locked file
// is still the one at the path, and otherwise is taken again on the file now there.
void StorageBackendVm::lock() {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Opened without truncating: while another process holds it, nothing of its file changes.
        std::unique_ptr<File> file = files_->open(lockPath_, FileSystem::Mode::Write);
        file->lockExclusive();
        if (!file->isAtPath()) continue;
        lockRaf_ = std::move(file);
        lockHeld_ = true;
        return;
    }
    // Other processes kept opening and closing the box in between: as good as held.
    throw FileSystemError(QStringLiteral("lock failed"), lockPath_, EWOULDBLOCK);
}

// The box file is locked too: a lock file deleted by hand while the box is open lets the next
// opener make and lock a new one, but not this file.
void StorageBackendVm::open() {
    std::unique_ptr<File> read = files_->open(path_, FileSystem::Mode::Read);
    std::unique_ptr<File> write = files_->open(path_, FileSystem::Mode::Write);
    write->lockExclusive();
    writeOffset_ = write->length();
    readRaf_ = std::move(read);
    writeRaf_ = std::move(write);
}

void StorageBackendVm::initialize(const TypeRegistryImpl &registry, Keystore &keystore) {
    registry_ = &registry;
    if (!lockHeld_) lock();
    if (!readRaf_) open();
    std::shared_ptr<LoadedBytes> loaded;
    recovery_ = FrameIoHelper::framesFromFile(*readRaf_, keystore, registry, &loaded);
    loaded_ = loaded;
    if (recovery_.needed()) {
        // The bytes cut off are no frame's; the file keeps the rest where it was loaded from.
        loaded->truncate(static_cast<size_t>(recovery_.keptBytes));
        // Support tells a torn tail (a few bytes at the end) from damage further in by these figures.
        qDebug().noquote() << QStringLiteral("Recovering corrupted box. %1: cut at byte %2, %3 bytes dropped (%4).")
                                  .arg(path_)
                                  .arg(recovery_.keptBytes)
                                  .arg(recovery_.droppedBytes)
                                  .arg(Recovery::causeText(recovery_.cause));
        writeRaf_->truncate(recovery_.keptBytes);
        writeOffset_ = recovery_.keptBytes;
    }
}

void StorageBackendVm::writeFrames(std::vector<FramePtr> frames, Done done) {
    sync_.syncWrite([this, frames = std::move(frames)] { writeFramesNow(frames); }, std::move(done));
}

void StorageBackendVm::writeFramesNow(const std::vector<FramePtr> &frames) {
    constexpr size_t kMaxGuess = 64u << 20;
    // The first large batch of a box has no average to go by: a few of its frames give one, so that
    // its buffer does not double its way up either.
    constexpr size_t kSample = 16;
    if (averageFrameBytes_ == 0 && frames.size() > 4 * kSample) {
        BinaryWriterImpl sample(*registry_);
        for (size_t i = 0; i < kSample; ++i) sample.writeFrame(*frames[i]);
        averageFrameBytes_ = sample.size() / kSample;
    }
    const size_t guess = std::min(kMaxGuess, frames.size() * (averageFrameBytes_ + averageFrameBytes_ / 8));
    BinaryWriterImpl writer(*registry_, std::max<size_t>(4096, guess));
    std::vector<int64_t> lengths;
    lengths.reserve(frames.size());
    for (const FramePtr &f : frames) lengths.push_back(writer.writeFrame(*f));
    for (size_t i = 0; i < frames.size(); ++i) frames[i]->length = lengths[i];
    if (!frames.empty()) averageFrameBytes_ = writer.size() / frames.size();
    // Handles a compaction could not reopen are tried again here, on whatever file is the box now.
    if (!writeRaf_) open();
    try {
        writeRaf_->writeAt(writer.data(), writer.size(), writeOffset_);
    } catch (...) {
        // Cut off whatever part of the batch did reach the file, so that whole frames of a failed
        // write cannot come back at the next opening.
        try {
            writeRaf_->truncate(writeOffset_);
        } catch (...) {
        }
        throw;
    }
    for (const FramePtr &f : frames) {
        f->offset = writeOffset_;
        writeOffset_ += *f->length;
    }
}

void StorageBackendVm::compact(std::vector<FramePtr> frames, Done done) {
    if (compactionScheduled_) {
        if (done) done(nullptr);
        return;
    }
    compactionScheduled_ = true;
    sync_.syncReadWrite([this, frames = std::move(frames)]() mutable { compactNow(std::move(frames)); },
                        std::move(done));
}

void StorageBackendVm::writeCompactionFile(const std::vector<FramePtr> &sorted, const QString &compactPath) {
    if (!readRaf_) open();
    BufferedFileReader reader(*readRaf_);
    // Closed on the way out, also when copying failed.
    std::unique_ptr<File> out = files_->open(compactPath, FileSystem::Mode::WriteTruncate);
    BufferedFileWriter writer(*out);
    for (const FramePtr &f : sorted) {
        if (f->offset == -1) continue;
        const int64_t position = reader.filePosition();
        if (f->offset < position) throw KevraError(QStringLiteral("Could not compact box: Unexpected EOF."));
        if (f->offset != position) reader.skipTo(f->offset);
        const auto length = static_cast<size_t>(*f->length);
        if (reader.remainingInBuffer() < length && reader.loadBytes(length) < length)
            throw KevraError(QStringLiteral("Could not compact box: Unexpected EOF."));
        writer.add(reader.current(), length);
        reader.skip(length);
        if (writer.pending() >= writer.maxBufferSize()) writer.flush();
    }
    writer.flush();
}

// A compaction that fails at any step leaves the box as writable as before: the box's handles stay
// open on the old file until the new one has replaced it, and the offsets of the index change only
// once it has. The failure goes to the compaction's caller; the scheduled mark stays set, so this
// run does not try again and writes are not held up by a compaction failing over and over.
void StorageBackendVm::compactNow(std::vector<FramePtr> frames) {
    const QString compactPath = path_.left(path_.size() - 6) + QStringLiteral(".kevrac");
    std::stable_sort(frames.begin(), frames.end(),
                     [](const FramePtr &a, const FramePtr &b) { return a->offset < b->offset; });
    writeCompactionFile(frames, compactPath);
    // The handles stay open across the rename: when it fails they still are the box's.
    files_->rename(compactPath, path_);
    loadedFileChanged_ = true;
    int64_t offset = 0;
    for (const FramePtr &f : frames) {
        if (f->offset == -1) continue;
        f->offset = offset;
        offset += *f->length;
    }
    compactionScheduled_ = false;
    // The old handles point at the file that was replaced. When the new ones cannot be opened, the
    // next write opens them.
    readRaf_.reset();
    writeRaf_.reset();
    writeOffset_ = offset;
    open();
}

void StorageBackendVm::clear(Done done) {
    sync_.syncReadWrite(
        [this] {
            if (!writeRaf_) open();
            // Values read from the file it cuts are held in memory again first; frames taken
            // before the clear may still be read.
            if (const std::shared_ptr<LoadedBytes> loaded = loaded_.lock(); loaded && !loadedFileChanged_)
                loaded->keepInMemory();
            writeRaf_->truncate(0);
            loadedFileChanged_ = true;
            writeOffset_ = 0;
        },
        std::move(done));
}

void StorageBackendVm::releaseLoadedBytes() {
    const std::shared_ptr<LoadedBytes> loaded = loaded_.lock();
    if (!loaded || loaded->released() || closed_ || loadedFileChanged_) return;
    // A handle of its own on the file as loaded: a later compaction replaces the box's file (and
    // its handles), and this one keeps the replaced file readable until the last frame from it goes.
    std::shared_ptr<File> file;
    try {
        file = files_->open(path_, FileSystem::Mode::Read);
    } catch (const std::exception &) {
        return; // the copy stays
    }
    loaded->release([file](void *data, size_t n, int64_t offset) { return file->readAt(data, n, offset); });
}

void StorageBackendVm::close(Done done) {
    sync_.syncReadWrite([this] { closeInternal(); }, std::move(done));
}

void StorageBackendVm::closeInternal() {
    if (closed_) return;
    closed_ = true;
    readRaf_.reset();
    writeRaf_.reset();
    // Deleted while still locked, so only a holder ever deletes it; an opener that gets the lock of
    // the deleted file after us finds it gone from the path and tries again (see lock). The lock
    // file is another process's while it holds the lock: never delete it then, nor a file put at
    // the path after ours was deleted by hand.
    std::exception_ptr error;
    if (lockHeld_ && lockRaf_ && lockRaf_->isAtPath()) {
        try {
            files_->remove(lockPath_);
        } catch (...) {
            error = std::current_exception();
        }
    }
    lockRaf_.reset();
    if (error) std::rethrow_exception(error);
}

BackendManager BackendManager::select(std::shared_ptr<FileSystem> files) {
    return BackendManager(QDir::separator(), std::move(files));
}

QString BackendManager::findKevraFileAndCleanUp(const QString &name, const QString &path) {
    const QString boxPath = path + separator_ + name + QStringLiteral(".kevra");
    const QString compactPath = path + separator_ + name + QStringLiteral(".kevrac");
    if (files_->exists(boxPath)) {
        if (files_->exists(compactPath)) files_->remove(compactPath);
    } else if (files_->exists(compactPath)) {
        qDebug().noquote() << "Restoring compacted file.";
        files_->rename(compactPath, boxPath);
    } else {
        files_->open(boxPath, FileSystem::Mode::Write);
    }
    return boxPath;
}

std::unique_ptr<StorageBackendVm> BackendManager::open(const QString &name, const QString &path, bool hasPath) {
    if (!hasPath || path.isEmpty())
        throw KevraError(QStringLiteral("You need to initialize Kevra or provide a path to store the box."));
    QString home = path;
    if (home.endsWith(separator_)) home.chop(1);
    if (!QDir(home).exists()) files_->createDirectories(home);
    const QString boxPath = home + separator_ + name + QStringLiteral(".kevra");
    auto backend = std::make_unique<StorageBackendVm>(boxPath, home + separator_ + name + QStringLiteral(".lock"), files_);
    backend->lock();
    findKevraFileAndCleanUp(name, home);
    backend->open();
    return backend;
}

} // namespace kevra

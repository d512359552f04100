#include "kevra/backend/storage_backend_vm.h"

#include <algorithm>
#include <QDebug>
#include <QDir>

#include "kevra/backend/buffered_io.h"
#include "kevra/backend/frame_io_helper.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/error.h"

namespace kevra {

StorageBackendVm::StorageBackendVm(QString boxPath, QString lockPath)
    : path_(std::move(boxPath)), lockPath_(std::move(lockPath)) {}

StorageBackendVm::~StorageBackendVm() = default;

void StorageBackendVm::open() {
    readRaf_ = FileHandle::open(path_, FileHandle::Mode::Read);
    writeRaf_ = FileHandle::open(path_, FileHandle::Mode::Write);
    writeOffset_ = writeRaf_.length(path_);
}

void StorageBackendVm::initialize(const TypeRegistryImpl &registry, Keystore &keystore) {
    registry_ = &registry;
    lockRaf_ = FileHandle::open(lockPath_, FileHandle::Mode::WriteTruncate);
    lockRaf_.lockExclusive(lockPath_);
    lockHeld_ = true;
    const int64_t recoveryOffset = FrameIoHelper::framesFromFile(path_, keystore, registry);
    if (recoveryOffset != -1) {
        qDebug().noquote() << "Recovering corrupted box.";
        writeRaf_.truncate(recoveryOffset, path_);
        writeOffset_ = recoveryOffset;
    }
}

void StorageBackendVm::writeFrames(std::vector<FramePtr> frames, Done done) {
    sync_.syncWrite([this, frames = std::move(frames)] { writeFramesNow(frames); }, std::move(done));
}

void StorageBackendVm::writeFramesNow(const std::vector<FramePtr> &frames) {
    BinaryWriterImpl writer(*registry_, 4096);
    std::vector<int64_t> lengths;
    lengths.reserve(frames.size());
    for (const FramePtr &f : frames) lengths.push_back(writer.writeFrame(*f));
    for (size_t i = 0; i < frames.size(); ++i) frames[i]->length = lengths[i];
    try {
        writeRaf_.writeAt(writer.data(), writer.size(), writeOffset_, path_);
    } catch (...) {
        // Cut off whatever part of the batch did reach the file, so that whole frames of a failed
        // write cannot come back at the next opening.
        try {
            writeRaf_.truncate(writeOffset_, path_);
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

void StorageBackendVm::compactNow(std::vector<FramePtr> frames) {
    const QString compactPath = path_.left(path_.size() - 6) + QStringLiteral(".kevrac");
    BufferedFileReader reader(readRaf_, path_);
    std::stable_sort(frames.begin(), frames.end(),
                     [](const FramePtr &a, const FramePtr &b) { return a->offset < b->offset; });
    {
        FileHandle out = FileHandle::open(compactPath, FileHandle::Mode::WriteTruncate);
        BufferedFileWriter writer(out, compactPath);
        for (const FramePtr &f : frames) {
            if (f->offset == -1) continue;
            const int64_t position = reader.filePosition();
            if (f->offset < position)
                throw KevraError(QStringLiteral("Could not compact box: Unexpected EOF."));
            if (f->offset != position) {
                const auto s = static_cast<size_t>(f->offset - position);
                if (reader.remainingInBuffer() < s && reader.loadBytes(s) < s)
                    throw KevraError(QStringLiteral("Could not compact box: Unexpected EOF."));
                reader.skip(s);
            }
            const auto length = static_cast<size_t>(*f->length);
            if (reader.remainingInBuffer() < length && reader.loadBytes(length) < length)
                throw KevraError(QStringLiteral("Could not compact box: Unexpected EOF."));
            writer.add(reader.current(), length);
            reader.skip(length);
            if (writer.pending() >= writer.maxBufferSize()) writer.flush();
        }
        writer.flush();
    } // the compaction file is closed here, also when copying failed
    readRaf_.close();
    writeRaf_.close();
    renameReplacing(compactPath, path_);
    open();
    int64_t offset = 0;
    for (const FramePtr &f : frames) {
        if (f->offset == -1) continue;
        f->offset = offset;
        offset += *f->length;
    }
    compactionScheduled_ = false;
}

void StorageBackendVm::clear(Done done) {
    sync_.syncReadWrite(
        [this] {
            writeRaf_.truncate(0, path_);
            writeOffset_ = 0;
        },
        std::move(done));
}

void StorageBackendVm::close(Done done) {
    sync_.syncReadWrite([this] { closeInternal(); }, std::move(done));
}

void StorageBackendVm::closeInternal() {
    if (closed_) return;
    closed_ = true;
    readRaf_.close();
    writeRaf_.close();
    lockRaf_.close();
    // The lock file is another process's while it holds the lock: never delete it then.
    if (lockHeld_) removeFile(lockPath_);
}

BackendManager BackendManager::select() { return BackendManager(QDir::separator()); }

QString BackendManager::findKevraFileAndCleanUp(const QString &name, const QString &path) {
    const QString boxPath = path + separator_ + name + QStringLiteral(".kevra");
    const QString compactPath = path + separator_ + name + QStringLiteral(".kevrac");
    if (fileExists(boxPath)) {
        if (fileExists(compactPath)) removeFile(compactPath);
    } else if (fileExists(compactPath)) {
        qDebug().noquote() << "Restoring compacted file.";
        renameReplacing(compactPath, boxPath);
    } else {
        FileHandle::open(boxPath, FileHandle::Mode::Write);
    }
    return boxPath;
}

std::unique_ptr<StorageBackendVm> BackendManager::open(const QString &name, const QString &path, bool hasPath) {
    if (!hasPath || path.isEmpty())
        throw KevraError(QStringLiteral("You need to initialize Kevra or provide a path to store the box."));
    QString home = path;
    if (home.endsWith(separator_)) home.chop(1);
    if (!QDir(home).exists()) createDirectories(home);
    const QString boxPath = findKevraFileAndCleanUp(name, home);
    auto backend = std::make_unique<StorageBackendVm>(boxPath, home + separator_ + name + QStringLiteral(".lock"));
    backend->open();
    return backend;
}

} // namespace kevra

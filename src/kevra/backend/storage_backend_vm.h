#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "kevra/backend/file_system.h"
#include "kevra/backend/frame_io_helper.h"
#include "kevra/backend/read_write_sync.h"
#include "kevra/binary/frame.h"
#include "kevra/binary/type_registry.h"
#include "kevra/index/keystore.h"

namespace kevra {

// The file behind one open box: the lock, the whole-file load with recovery, appends, compaction,
// clear and close. All file work of the box goes through its ReadWriteSync, in call order.
class StorageBackendVm {
public:
    using Done = ReadWriteSync::Done;

    StorageBackendVm(QString boxPath, QString lockPath, std::shared_ptr<FileSystem> files = FileSystem::real());
    ~StorageBackendVm();
    StorageBackendVm(const StorageBackendVm &) = delete;
    StorageBackendVm &operator=(const StorageBackendVm &) = delete;

    // Takes the box's lock; throws FileSystemError when another process holds it.
    void lock();
    void open();
    // Loads and recovers; synchronous, once, right after the box is made.
    void initialize(const TypeRegistryImpl &registry, Keystore &keystore);
    void writeFrames(std::vector<FramePtr> frames, Done done);
    void compact(std::vector<FramePtr> frames, Done done);
    void clear(Done done);
    void close(Done done);
    // See BoxBase::releaseLoadedBytes; at once, on the box's thread.
    void releaseLoadedBytes();

    const QString &path() const { return path_; }
    const QString &lockPath() const { return lockPath_; }
    int64_t writeOffset() const { return writeOffset_; }
    // What the load at opening found and cut.
    const Recovery &recovery() const { return recovery_; }
    ReadWriteSync &sync() { return sync_; }
    // The descriptor appends go through (-1 when the file is not an operating-system one).
    bool loadedBytesReleasedForTesting() const {
        const std::shared_ptr<LoadedBytes> loaded = loaded_.lock();
        return loaded && loaded->released();
    }
    int writeDescriptorForTesting() const { return writeRaf_ ? writeRaf_->descriptor() : -1; }
    bool loadedBytesMappedForTesting() const {
        const std::shared_ptr<LoadedBytes> loaded = loaded_.lock();
        return loaded && loaded->mapped();
    }

private:
    void writeFramesNow(const std::vector<FramePtr> &frames);
    void compactNow(std::vector<FramePtr> frames);
    void writeCompactionFile(const std::vector<FramePtr> &sorted, const QString &compactPath);
    void closeInternal();

    QString path_;
    QString lockPath_;
    std::shared_ptr<FileSystem> files_;
    ReadWriteSync sync_;
    std::unique_ptr<File> readRaf_;
    std::unique_ptr<File> writeRaf_;
    std::unique_ptr<File> lockRaf_;
    int64_t writeOffset_ = 0;
    // What a frame of this box took on average in the last batch written: a batch's buffer is
    // made that large at once instead of doubling its way up (each step fresh memory and a copy).
    size_t averageFrameBytes_ = 0;
    Recovery recovery_;
    // The bytes loaded at opening, and whether the file still holds them where they were loaded
    // from (a compaction replaces it, a clear cuts it).
    std::weak_ptr<LoadedBytes> loaded_;
    bool loadedFileChanged_ = false;
    const TypeRegistryImpl *registry_ = nullptr;
    bool compactionScheduled_ = false;
    bool closed_ = false;
    bool lockHeld_ = false;
};

// Makes the backends of boxes: picks the box file and cleans up after an interrupted compaction.
class BackendManager {
public:
    explicit BackendManager(QChar separator, std::shared_ptr<FileSystem> files = FileSystem::real())
        : separator_(separator), files_(std::move(files)) {}
    // A manager with the platform's path separator.
    static BackendManager select(std::shared_ptr<FileSystem> files = FileSystem::real());

    // Takes the lock before any other file of the box is touched: the clean-up after an interrupted
    // compaction must never delete the file of a compaction another process is running. Throws
    // KevraError when there is no path; file errors pass through.
    std::unique_ptr<StorageBackendVm> open(const QString &name, const QString &path, bool hasPath = true);
    QString findKevraFileAndCleanUp(const QString &name, const QString &path);
    QChar separator() const { return separator_; }

private:
    QChar separator_;
    std::shared_ptr<FileSystem> files_;
};

} // namespace kevra

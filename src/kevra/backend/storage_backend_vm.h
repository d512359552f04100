#pragma once

#include <exception>
#include <functional>
#include <vector>

#include <QString>

#include "kevra/backend/file_handle.h"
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

    StorageBackendVm(QString boxPath, QString lockPath);
    ~StorageBackendVm();
    StorageBackendVm(const StorageBackendVm &) = delete;
    StorageBackendVm &operator=(const StorageBackendVm &) = delete;

    void open();
    // Locks, loads and recovers; synchronous, once, right after the box is made.
    void initialize(const TypeRegistryImpl &registry, Keystore &keystore);
    void writeFrames(std::vector<FramePtr> frames, Done done);
    void compact(std::vector<FramePtr> frames, Done done);
    void clear(Done done);
    void close(Done done);

    const QString &path() const { return path_; }
    const QString &lockPath() const { return lockPath_; }
    int64_t writeOffset() const { return writeOffset_; }
    bool compactionScheduled() const { return compactionScheduled_; }
    ReadWriteSync &sync() { return sync_; }
    // The descriptor appends go through; tests swap it for one that fails.
    int writeDescriptorForTesting() const { return writeRaf_.fd(); }

private:
    void writeFramesNow(const std::vector<FramePtr> &frames);
    void compactNow(std::vector<FramePtr> frames);
    void closeInternal();

    QString path_;
    QString lockPath_;
    ReadWriteSync sync_;
    FileHandle readRaf_;
    FileHandle writeRaf_;
    FileHandle lockRaf_;
    int64_t writeOffset_ = 0;
    const TypeRegistryImpl *registry_ = nullptr;
    bool compactionScheduled_ = false;
    bool closed_ = false;
    bool lockHeld_ = false;
};

// Makes the backends of boxes: picks the box file and cleans up after an interrupted compaction.
class BackendManager {
public:
    explicit BackendManager(QChar separator) : separator_(separator) {}
    // A manager with the platform's path separator.
    static BackendManager select();

    // Throws KevraError when there is no path; file errors pass through.
    std::unique_ptr<StorageBackendVm> open(const QString &name, const QString &path, bool hasPath = true);
    QString findKevraFileAndCleanUp(const QString &name, const QString &path);
    QChar separator() const { return separator_; }

private:
    QChar separator_;
};

} // namespace kevra

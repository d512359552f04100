#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QString>

#include "kevra/backend/file_system.h"

namespace kevra::test {

// The real file system, except that the first read of a file whose name ends with a chosen suffix
// waits at a gate until the test opens it (or ten seconds pass, so that a read on the test's own
// thread cannot hang the test): a test sees what goes on while a box file is being read.
class GatedFileSystem : public FileSystem {
public:
    explicit GatedFileSystem(QString suffix) : gate_(std::make_shared<Gate>()), suffix_(std::move(suffix)) {}

    // Whether a read is waiting at the gate now.
    bool waiting() const;
    void letThrough();
    // Opens of the gated file for reading so far.
    int reads() const;

    std::unique_ptr<File> open(const QString &path, Mode mode) override;
    bool exists(const QString &path) override { return real_->exists(path); }
    void rename(const QString &from, const QString &to) override { real_->rename(from, to); }
    void remove(const QString &path) override { real_->remove(path); }
    void createDirectories(const QString &path) override { real_->createDirectories(path); }

    struct Gate {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool waiting = false, open = false, passed = false;
        int reads = 0;
    };

private:
    std::shared_ptr<FileSystem> real_ = FileSystem::real();
    std::shared_ptr<Gate> gate_;
    QString suffix_;
};

} // namespace kevra::test

#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "kevra/backend/file_system.h"

namespace kevra::test {

// The real file system with failures put where a test chooses: a write that reaches a chosen byte
// of a file stops there as on a full disk (the bytes before it are written), and a rename onto a
// file can be refused. Files opened before a failure is set are affected too.
class FaultyFileSystem : public FileSystem {
public:
    struct Rules {
        QString writeSuffix;            // file names ending so fail their writes ...
        std::optional<int64_t> writeAt; // ... at this byte of the file
        QString renameSuffix;           // renames onto a name ending so fail
        int failures = 0;
    };

    // Writes to a file whose name ends with `suffix` fail with ENOSPC once they reach byte `at`.
    void failWritesAt(const QString &suffix, int64_t at);
    // Renames onto a file whose name ends with `suffix` fail with EACCES.
    void failRenamesTo(const QString &suffix);
    void heal();
    // How many operations were made to fail so far.
    int failures() const { return rules_->failures; }

    std::unique_ptr<File> open(const QString &path, Mode mode) override;
    bool exists(const QString &path) override { return real_->exists(path); }
    void rename(const QString &from, const QString &to) override;
    void remove(const QString &path) override { real_->remove(path); }
    void createDirectories(const QString &path) override { real_->createDirectories(path); }

private:
    std::shared_ptr<FileSystem> real_ = FileSystem::real();
    std::shared_ptr<Rules> rules_ = std::make_shared<Rules>();
};

} // namespace kevra::test

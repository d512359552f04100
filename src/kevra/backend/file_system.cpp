/*
 * Implements the FileSystem seam with the operating system. RealFileSystem::open opens a
 * FileHandle and wraps it in a RealFile. The RealFile forwards each File call to the handle along
 * with its path, so errors name the file. real() hands out one shared instance for the whole
 * process.
 */
#include "kevra/backend/file_system.h"

#include "kevra/backend/file_handle.h"
#include "kevra/file_mapping.h"

namespace kevra {

namespace {

class RealFile final : public File {
public:
    RealFile(FileHandle handle, QString path) : handle_(std::move(handle)), path_(std::move(path)) {}
    const QString &path() const override { return path_; }
    int64_t length() const override { return handle_.length(path_); }
    void writeAt(const void *data, size_t n, int64_t offset) override { handle_.writeAt(data, n, offset, path_); }
    size_t readAt(void *data, size_t n, int64_t offset) override { return handle_.readAt(data, n, offset, path_); }
    void truncate(int64_t length) override { handle_.truncate(length, path_); }
    void lockExclusive() override { handle_.lockExclusive(path_); }
    bool isAtPath() const override { return handle_.isFileAt(path_); }
    // A real file reports its actual descriptor instead of the default -1.
    int descriptor() const override { return handle_.fd(); }
    // Mapping goes through the handle's descriptor, replacing the File default that returns null.
    std::shared_ptr<detail::FileMapping> map(size_t size) override { return detail::FileMapping::map(handle_.fd(), size); }

private:
    FileHandle handle_;
    QString path_;
};

FileHandle::Mode handleMode(FileSystem::Mode mode) {
    switch (mode) {
    case FileSystem::Mode::Read: return FileHandle::Mode::Read;
    case FileSystem::Mode::Write: return FileHandle::Mode::Write;
    // WriteTruncate breaks out to the return after the switch, so the function returns a mode for
    // every value, even one outside the enum.
    case FileSystem::Mode::WriteTruncate: break;
    }
    return FileHandle::Mode::WriteTruncate;
}

class RealFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> open(const QString &path, Mode mode) override {
        return std::make_unique<RealFile>(FileHandle::open(path, handleMode(mode)), path);
    }
    bool exists(const QString &path) override { return fileExists(path); }
    void rename(const QString &from, const QString &to) override { renameReplacing(from, to); }
    void remove(const QString &path) override { removeFile(path); }
    void createDirectories(const QString &path) override { kevra::createDirectories(path); }
};

} // namespace

std::shared_ptr<FileSystem> FileSystem::real() {
    // The function-local static is built once, even when first calls race, and every caller shares
    // it.
    static const std::shared_ptr<FileSystem> instance = std::make_shared<RealFileSystem>();
    return instance;
}

} // namespace kevra

#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

namespace kevra {

// A POSIX file descriptor that closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle &&o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    FileHandle &operator=(FileHandle &&o) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() { close(); }

    enum class Mode { Read, Write, WriteTruncate };
    // Opens a file; created (owner read and write only) when missing unless Read. Throws FileSystemError.
    static FileHandle open(const QString &path, Mode mode);

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void close();

    int64_t length(const QString &pathForErrors) const;
    // Writes every byte at the offset; throws FileSystemError.
    void writeAt(const void *data, size_t n, int64_t offset, const QString &pathForErrors);
    // Reads up to n bytes at the offset; returns how many were read.
    size_t readAt(void *data, size_t n, int64_t offset, const QString &pathForErrors);
    void truncate(int64_t length, const QString &pathForErrors);
    // An exclusive lock that does not wait; throws FileSystemError when another process holds it.
    void lockExclusive(const QString &pathForErrors);
    // Whether `path` names this descriptor's file (same device and inode); false when it names
    // another file or none.
    bool isFileAt(const QString &path) const;

private:
    int fd_ = -1;
};

bool fileExists(const QString &path);
void renameReplacing(const QString &from, const QString &to);
void removeFile(const QString &path);
void createDirectories(const QString &path);

} // namespace kevra

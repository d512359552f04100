#pragma once

#include <cstdint>
#include <memory>

#include <QString>

namespace kevra {

namespace detail {
class FileMapping;
}

// One open file of a box. Every operation throws FileSystemError when the system refuses it.
class File {
public:
    virtual ~File() = default;
    virtual const QString &path() const = 0;
    virtual int64_t length() const = 0;
    // Writes every byte at the offset.
    virtual void writeAt(const void *data, size_t n, int64_t offset) = 0;
    // Reads up to n bytes at the offset; returns how many were read.
    virtual size_t readAt(void *data, size_t n, int64_t offset) = 0;
    virtual void truncate(int64_t length) = 0;
    // An exclusive lock over the whole file that does not wait.
    virtual void lockExclusive() = 0;
    // Whether path() still names this very file (same device and inode): false once it has been
    // deleted or replaced since it was opened.
    virtual bool isAtPath() const = 0;
    // The descriptor of an operating-system file, -1 for any other.
    virtual int descriptor() const { return -1; }
    // The first `size` bytes mapped read-only (see detail::FileMapping); null when this file is
    // not one the system maps, and then it is read.
    virtual std::shared_ptr<detail::FileMapping> map(size_t) { return nullptr; }
};

// The few file operations the box backend uses, behind one seam so that tests can make a write,
// a flush or a rename fail where they choose. real() is the operating system's.
class FileSystem {
public:
    enum class Mode { Read, Write, WriteTruncate };

    virtual ~FileSystem() = default;
    // Created (owner read and write only) when missing, unless Read.
    virtual std::unique_ptr<File> open(const QString &path, Mode mode) = 0;
    virtual bool exists(const QString &path) = 0;
    // Replaces `to` when it exists.
    virtual void rename(const QString &from, const QString &to) = 0;
    // A missing file is not an error.
    virtual void remove(const QString &path) = 0;
    virtual void createDirectories(const QString &path) = 0;

    static std::shared_ptr<FileSystem> real();
};

} // namespace kevra

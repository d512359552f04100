/*
 * Wraps the POSIX calls used for box files. FileHandle owns one descriptor and retries its open,
 * read and write calls when a signal interrupts them (EINTR). It and the free path functions turn
 * failures into a FileSystemError carrying the operation, the path and errno.
 */
#include "kevra/backend/file_handle.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include "kevra/error.h"

namespace kevra {

// The message holds the operation, the path, strerror's text and the raw errno number.
FileSystemError::FileSystemError(const QString &operation, const QString &path, int osError)
    : std::runtime_error(QStringLiteral("FileSystemException: %1, path = '%2' (OS Error: %3, errno = %4)")
                             .arg(operation, path, QString::fromLocal8Bit(std::strerror(osError)))
                             .arg(osError)
                             .toStdString()),
      operation_(operation), path_(path), osError_(osError) {}

namespace {
// Paths reach the system in the local 8-bit encoding.
QByteArray native(const QString &path) { return path.toLocal8Bit(); }
} // namespace

// Self-assignment is skipped because close() would shut the descriptor being kept. The source is
// left at -1, so its destructor closes nothing.
FileHandle &FileHandle::operator=(FileHandle &&o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

FileHandle FileHandle::open(const QString &path, Mode mode) {
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY | O_CREAT; break;
    case Mode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    int fd;
    do {
        // The mode bits only take effect when O_CREAT creates the file.
        fd = ::open(native(path).constData(), flags, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileSystemError(QStringLiteral("Cannot open file"), path, errno);
    return FileHandle(fd);
}

void FileHandle::close() {
    // Resetting to -1 makes a second close, such as the destructor's after an explicit close, do
    // nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t FileHandle::length(const QString &pathForErrors) const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw FileSystemError(QStringLiteral("Cannot get length of file"), pathForErrors, errno);
    return st.st_size;
}

void FileHandle::writeAt(const void *data, size_t n, int64_t offset, const QString &pathForErrors) {
    const auto *p = static_cast<const char *>(data);
    // pwrite may write fewer bytes than asked, so the pointer and offset advance by what was
    // written until n reaches zero.
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, p, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(QStringLiteral("writeFrom failed"), pathForErrors, errno);
        }
        p += w;
        n -= static_cast<size_t>(w);
        offset += w;
    }
}

size_t FileHandle::readAt(void *data, size_t n, int64_t offset, const QString &pathForErrors) {
    auto *p = static_cast<char *>(data);
    size_t total = 0;
    while (total < n) {
        const ssize_t r = ::pread(fd_, p + total, n - total, offset + static_cast<int64_t>(total));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(QStringLiteral("readInto failed"), pathForErrors, errno);
        }
        // A zero return means end of file: the total so far is returned, which may be less than n.
        if (r == 0) break;
        total += static_cast<size_t>(r);
    }
    return total;
}

void FileHandle::truncate(int64_t length, const QString &pathForErrors) {
    if (::ftruncate(fd_, length) != 0) throw FileSystemError(QStringLiteral("truncate failed"), pathForErrors, errno);
}

void FileHandle::lockExclusive(const QString &pathForErrors) {
    // LOCK_NB makes a held lock fail at once instead of blocking.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw FileSystemError(QStringLiteral("lock failed"), pathForErrors, errno);
}

bool FileHandle::isFileAt(const QString &path) const {
    struct stat open, named;
    // When either stat fails, the handle does not count as the file at the path.
    if (::fstat(fd_, &open) != 0 || ::stat(native(path).constData(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool fileExists(const QString &path) {
    struct stat st;
    // Only regular files count; a directory at the path gives false.
    return ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void renameReplacing(const QString &from, const QString &to) {
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throw FileSystemError(QStringLiteral("Cannot rename file to '%1'").arg(to), from, errno);
}

void removeFile(const QString &path) {
    // ENOENT is ignored, so removing a missing file succeeds.
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        throw FileSystemError(QStringLiteral("Cannot delete file"), path, errno);
}

void createDirectories(const QString &path) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing. A directory that
    // already exists is not an error.
    std::filesystem::create_directories(std::filesystem::path(native(path).toStdString()), ec);
    if (ec) throw FileSystemError(QStringLiteral("Creation failed"), path, ec.value());
}

} // namespace kevra

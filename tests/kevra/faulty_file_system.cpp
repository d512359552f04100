/*
 * Wraps each file the real file system opens so that writes can stop at a chosen byte with ENOSPC,
 * and makes renames onto a chosen suffix fail with EACCES. The file system and every FaultyFile it
 * opens hold the same Rules through a shared pointer. As a result, failWritesAt, failRenamesTo and
 * heal take effect on files already open, and each injected failure adds one to the shared count.
 */
#include "faulty_file_system.h"

#include <cerrno>

#include "kevra/error.h"

namespace kevra::test {

namespace {

// Passes every call through to the real file except writeAt.
class FaultyFile final : public File {
public:
    FaultyFile(std::unique_ptr<File> real, std::shared_ptr<FaultyFileSystem::Rules> rules)
        : real_(std::move(real)), rules_(std::move(rules)) {}

    const QString &path() const override { return real_->path(); }
    int64_t length() const override { return real_->length(); }
    size_t readAt(void *data, size_t n, int64_t offset) override { return real_->readAt(data, n, offset); }
    void truncate(int64_t length) override { real_->truncate(length); }
    void lockExclusive() override { real_->lockExclusive(); }
    bool isAtPath() const override { return real_->isAtPath(); }
    int descriptor() const override { return real_->descriptor(); }

    void writeAt(const void *data, size_t n, int64_t offset) override {
        const Rules &r = *rules_;
        const bool armed = r.writeAt && !r.writeSuffix.isEmpty() && path().endsWith(r.writeSuffix);
        // A write ending at or before the chosen byte goes through whole: with the byte at 100, 20
        // bytes at offset 80 end at 100 and pass.
        if (!armed || offset + static_cast<int64_t>(n) <= *r.writeAt) {
            real_->writeAt(data, n, offset);
            return;
        }
        // With the byte at 100, 30 bytes at offset 80 write their first 20 and then fail, as a
        // full disk would.
        if (offset < *r.writeAt) real_->writeAt(data, static_cast<size_t>(*r.writeAt - offset), offset);
        ++rules_->failures;
        throw FileSystemError(QStringLiteral("writeFrom failed"), path(), ENOSPC);
    }

private:
    using Rules = FaultyFileSystem::Rules;
    std::unique_ptr<File> real_;
    std::shared_ptr<Rules> rules_;
};

} // namespace

void FaultyFileSystem::failWritesAt(const QString &suffix, int64_t at) {
    rules_->writeSuffix = suffix;
    rules_->writeAt = at;
}

void FaultyFileSystem::failRenamesTo(const QString &suffix) { rules_->renameSuffix = suffix; }

// The failure count is left as it is.
void FaultyFileSystem::heal() {
    rules_->writeSuffix.clear();
    rules_->writeAt.reset();
    rules_->renameSuffix.clear();
}

std::unique_ptr<File> FaultyFileSystem::open(const QString &path, Mode mode) {
    return std::make_unique<FaultyFile>(real_->open(path, mode), rules_);
}

void FaultyFileSystem::rename(const QString &from, const QString &to) {
    if (!rules_->renameSuffix.isEmpty() && to.endsWith(rules_->renameSuffix)) {
        ++rules_->failures;
        throw FileSystemError(QStringLiteral("Cannot rename file to '%1'").arg(to), from, EACCES);
    }
    real_->rename(from, to);
}

} // namespace kevra::test

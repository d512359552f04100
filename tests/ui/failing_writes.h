#pragma once

#include <cerrno>
#include <memory>

#include "kevra/backend/file_system.h"
#include "kevra/error.h"

namespace tillora::test {

// The real files, with writes refused from a chosen one on (as on a full disk) or only that one,
// with the system error chosen: ENOSPC for a full disk, EIO for a plain input/output error.
class FailingWrites : public kevra::FileSystem {
public:
    struct Count {
        int writes = 0;
        int failFrom = 0; // 0: none
        bool onlyOne = false;
        int error = ENOSPC;
        int failed = 0;
    };

    std::unique_ptr<kevra::File> open(const QString &path, Mode mode) override {
        return std::make_unique<CountedFile>(real_->open(path, mode), count_);
    }
    bool exists(const QString &path) override { return real_->exists(path); }
    void rename(const QString &from, const QString &to) override { real_->rename(from, to); }
    void remove(const QString &path) override { real_->remove(path); }
    void createDirectories(const QString &path) override { real_->createDirectories(path); }

    // Fails the n-th write from now, and with onlyOne false every one after it.
    void failAt(int n, bool onlyOne, int error = ENOSPC) {
        count_->failFrom = count_->writes + n;
        count_->onlyOne = onlyOne;
        count_->error = error;
        count_->failed = 0;
    }
    // As when space is freed: every write from now on succeeds.
    void heal() { count_->failFrom = 0; }
    int failed() const { return count_->failed; }

private:
    class CountedFile final : public kevra::File {
    public:
        CountedFile(std::unique_ptr<kevra::File> real, std::shared_ptr<Count> count)
            : real_(std::move(real)), count_(std::move(count)) {}
        const QString &path() const override { return real_->path(); }
        int64_t length() const override { return real_->length(); }
        size_t readAt(void *data, size_t n, int64_t offset) override { return real_->readAt(data, n, offset); }
        void truncate(int64_t length) override { real_->truncate(length); }
        void lockExclusive() override { real_->lockExclusive(); }
        int descriptor() const override { return real_->descriptor(); }
        bool isAtPath() const override { return real_->isAtPath(); }
        void writeAt(const void *data, size_t n, int64_t offset) override {
            Count &c = *count_;
            const int index = ++c.writes;
            const bool fails = c.failFrom > 0 && (c.onlyOne ? index == c.failFrom : index >= c.failFrom);
            if (fails) {
                ++c.failed;
                throw kevra::FileSystemError(QStringLiteral("write"), path(), c.error);
            }
            real_->writeAt(data, n, offset);
        }

    private:
        std::unique_ptr<kevra::File> real_;
        std::shared_ptr<Count> count_;
    };

    std::shared_ptr<kevra::FileSystem> real_ = kevra::FileSystem::real();
    std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

} // namespace tillora::test

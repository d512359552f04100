/*
 * Implements the gate of GatedFileSystem. open wraps each read-mode file whose path ends with the
 * suffix in a GatedFile that shares the file system's Gate, and counts those opens. Only readAt is
 * intercepted: the first read through any wrapped file waits on the Gate's condition variable, and
 * once passed is set, later reads go straight through. waiting, letThrough and reads all take the
 * Gate's mutex, so a test thread can watch a reader on another thread and release it.
 */
#include "gated_file_system.h"

#include <chrono>

namespace kevra::test {

namespace {

class GatedFile final : public File {
public:
    GatedFile(std::unique_ptr<File> real, std::shared_ptr<GatedFileSystem::Gate> gate)
        : real_(std::move(real)), gate_(std::move(gate)) {}

    const QString &path() const override { return real_->path(); }
    int64_t length() const override { return real_->length(); }
    void writeAt(const void *data, size_t n, int64_t offset) override { real_->writeAt(data, n, offset); }
    void truncate(int64_t length) override { real_->truncate(length); }
    void lockExclusive() override { real_->lockExclusive(); }
    bool isAtPath() const override { return real_->isAtPath(); }
    int descriptor() const override { return real_->descriptor(); }

    size_t readAt(void *data, size_t n, int64_t offset) override {
        std::unique_lock lock(gate_->mutex);
        if (!gate_->passed) {
            gate_->waiting = true;
            // The ten-second limit is the only way out of this wait besides letThrough.
            gate_->changed.wait_for(lock, std::chrono::seconds(10), [this] { return gate_->open; });
            gate_->waiting = false;
            // passed is set even when the wait timed out without the gate opening, so every later
            // read skips the gate either way.
            gate_->passed = true;
        }
        // The mutex is released before the real read, so waiting and letThrough are never held up
        // by file IO.
        lock.unlock();
        return real_->readAt(data, n, offset);
    }

private:
    std::unique_ptr<File> real_;
    std::shared_ptr<GatedFileSystem::Gate> gate_;
};

} // namespace

bool GatedFileSystem::waiting() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->waiting;
}

void GatedFileSystem::letThrough() {
    std::lock_guard lock(gate_->mutex);
    gate_->open = true;
    gate_->changed.notify_all();
}

int GatedFileSystem::reads() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->reads;
}

std::unique_ptr<File> GatedFileSystem::open(const QString &path, Mode mode) {
    std::unique_ptr<File> file = real_->open(path, mode);
    // Write-mode opens and other files are returned unwrapped and are not counted in reads.
    if (mode != Mode::Read || !path.endsWith(suffix_)) return file;
    std::lock_guard lock(gate_->mutex);
    ++gate_->reads;
    return std::make_unique<GatedFile>(std::move(file), gate_);
}

} // namespace kevra::test

/*
 * Collects debug messages in one shared, mutex-guarded list: constructing a capture clears it and
 * installs the handler, destruction restores the handler that was there before.
 */
#include "kevra_test_support.h"

#include <mutex>

namespace kevra::test {
namespace {
std::mutex mutex;
QStringList captured;
QtMessageHandler previous = nullptr;
void handler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    // Other message types are dropped, not passed on.
    if (type != QtDebugMsg) return;
    std::lock_guard lock(mutex);
    captured << msg;
}
} // namespace

DebugCapture::DebugCapture() {
    std::lock_guard lock(mutex);
    captured.clear();
    previous = qInstallMessageHandler(handler);
}

DebugCapture::~DebugCapture() { qInstallMessageHandler(previous); }

QStringList DebugCapture::lines() const {
    std::lock_guard lock(mutex);
    return captured;
}

} // namespace kevra::test

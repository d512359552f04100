#include "utils/millis_id.h"

#include <algorithm>
#include <atomic>

#include "utils/clock.h"

namespace tillora {

namespace {
std::atomic<qint64> lastIssued{0};
std::atomic<quint64> clockChangesSeen{0};
} // namespace

qint64 nextMillisId() {
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // A test that pins the clock expects its first id to be that moment, whatever earlier tests
    // issued; ids made under the system clock are never reset.
    if (const quint64 changes = Clock::changes(); Clock::isFixed() && clockChangesSeen.exchange(changes) != changes)
        lastIssued.store(0);
    qint64 last = lastIssued.load();
    qint64 next = 0;
    do {
        next = std::max(now, last + 1);
    } while (!lastIssued.compare_exchange_weak(last, next));
    return next;
}

QString nextMillisIdText() { return QString::number(nextMillisId()); }

} // namespace tillora

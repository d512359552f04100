#include "utils/millis_id.h"

#include <algorithm>
#include <atomic>

#include "utils/clock.h"

namespace tillora {

namespace {
std::atomic<qint64> lastIssued{0};
}

qint64 nextMillisId() {
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    qint64 last = lastIssued.load();
    qint64 next = 0;
    do {
        next = std::max(now, last + 1);
    } while (!lastIssued.compare_exchange_weak(last, next));
    return next;
}

QString nextMillisIdText() { return QString::number(nextMillisId()); }

} // namespace tillora

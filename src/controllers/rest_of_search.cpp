/*
 * Runs the remainder of a catalogue search in the background. Each RestOfSearch queues
 * snapshot->rows(query, within) on the given pool, which by default is a one-thread pool owned by
 * the application. On Linux that worker thread lowers its own priority so that searching yields to
 * the interface.
 */
#include "controllers/rest_of_search.h"

#include <QCoreApplication>
#include <QPointer>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "utils/future_flow.h"

namespace tillora {

namespace {

void yieldToTheUiThread() {
#ifdef __linux__
    // A nice value is the calling thread's own on Linux.
    static thread_local const bool lowered = setpriority(PRIO_PROCESS, 0, 10) == 0;
    (void)lowered;
#endif
}

} // namespace

QThreadPool &restOfSearchPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

RestOfSearch::RestOfSearch(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query,
                           std::shared_ptr<const std::vector<int>> within, QThreadPool &pool) {
    rows_ = runOnWorker(pool, [snapshot = std::move(snapshot), query = std::move(query), within = std::move(within),
                               dropped = dropped_] {
        // A search dropped before its turn on the pool returns an empty list without scanning the
        // snapshot.
        if (*dropped) return std::vector<int>();
        yieldToTheUiThread();
        return snapshot->rows(query, within.get());
    });
}

} // namespace tillora

#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QFuture>
#include <QThreadPool>

#include "controllers/catalogue_snapshot.h"

namespace tillora {

// The thread that looks for the rest of a search answered with its first page: one, so searches
// overtaken by the next do not pile up, and of a lower priority, so that on a busy machine it takes
// no turn from the UI thread.
QThreadPool &restOfSearchPool();

// The whole result of a catalogue search whose first page is already shown, looked for on a worker
// over the snapshot and the rows the search narrows (both its own). Let go unread, a search not yet
// begun is not run. Made and read on the UI thread; rows() finishes on the worker, so it is waited
// for or continued with a context (whenDone), never awaited.
class RestOfSearch {
public:
    RestOfSearch(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query,
                 std::shared_ptr<const std::vector<int>> within = nullptr, QThreadPool &pool = restOfSearchPool());
    ~RestOfSearch() { *dropped_ = true; }
    RestOfSearch(const RestOfSearch &) = delete;
    RestOfSearch &operator=(const RestOfSearch &) = delete;

    QFuture<std::vector<int>> rows() const { return rows_; }

private:
    std::shared_ptr<std::atomic<bool>> dropped_ = std::make_shared<std::atomic<bool>>(false);
    QFuture<std::vector<int>> rows_;
};

} // namespace tillora

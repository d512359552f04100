#include "db/open_boxes.h"

#include <QPromise>

#include "db/dbs.h"
#include "db/operation_log.h"

namespace tillora {

namespace {

void openFrom(kevra::KevraImpl &engine, size_t i, std::shared_ptr<QPromise<void>> promise) {
    const auto &entries = boxSlots();
    if (i == entries.size()) {
        // Operations a crash interrupted are finished before anything reads the boxes. One that
        // cannot be finished now (a full disk) does not keep the shop closed: every operation tries
        // it again first, and fails while it cannot.
        OperationLog::finishPending().then(QtFuture::Launch::Sync, [promise](QFuture<void> finished) {
            try {
                finished.waitForFinished();
            } catch (const std::exception &e) {
                qDebug("An interrupted operation could not be finished yet: %s", e.what());
            }
            promise->finish();
        });
        return;
    }
    engine.openBox(entries[i].boxName)
        .then(QtFuture::Launch::Sync,
              [&engine, i, promise](kevra::BoxPtr box) {
                  *boxSlots()[i].variable = std::move(box);
                  openFrom(engine, i + 1, promise);
              })
        .onFailed([promise] {
            promise->setException(std::current_exception());
            promise->finish();
        });
}

} // namespace

QFuture<void> openAllBoxes(kevra::KevraImpl &engine) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> f = promise->future();
    openFrom(engine, 0, promise);
    return f;
}

} // namespace tillora

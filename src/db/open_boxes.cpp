#include "db/open_boxes.h"

#include <QPromise>

#include "db/dbs.h"

namespace tillora {

namespace {

void openFrom(kevra::KevraImpl &engine, size_t i, std::shared_ptr<QPromise<void>> promise) {
    const auto &entries = boxSlots();
    if (i == entries.size()) {
        promise->finish();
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

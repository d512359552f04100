#include "db/open_boxes.h"

#include "db/dbs.h"
#include "db/operation_log.h"
#include "utils/future_flow.h"

namespace tillora {

QFuture<void> openAllBoxes(kevra::Engine &engine) {
    std::vector<FutureStep> steps;
    const auto &entries = boxSlots();
    for (size_t i = 0; i < entries.size(); ++i)
        steps.push_back([&engine, i] {
            return engine.openBox(boxSlots()[i].boxName).then(QtFuture::Launch::Sync, [i](kevra::BoxPtr box) {
                *boxSlots()[i].variable = std::move(box);
            });
        });
    // Operations a crash interrupted are finished before anything reads the boxes. One that cannot
    // be finished now (a full disk) does not keep the shop closed: the boxes show its values, and
    // the log tries again before every operation and on a timer.
    steps.push_back([] {
        return OperationLog::finishPending().then(QtFuture::Launch::Sync, [](QFuture<void> finished) {
            try {
                finished.waitForFinished();
            } catch (const std::exception &e) {
                qDebug("An interrupted operation could not be finished yet: %s", e.what());
            }
        });
    });
    return runInSequence(std::move(steps));
}

} // namespace tillora

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "kevra/key.h"
#include "kevra/value.h"

namespace tillora {

// One write of an operation: the value a key of a registry box is to hold, or none to delete it.
struct BoxWrite {
    QString box; // the box's name, "bBills"
    kevra::Key key;
    std::optional<kevra::Value> value;
};

// Operations that write to several boxes (a sale and its order and table, an order and its table,
// a credit and the day's counters), made all-or-nothing as seen after a restart.
//
// An operation plans its writes from what the boxes hold, stores them as an intent in "bIntents"
// (with each key's value before), and only once the intent is in its file does it issue the writes;
// when they have all completed the intent is removed. Finishing an intent left behind (by a crash or a
// failed write) writes each key's planned value where the key still holds its value from before and
// leaves a key that holds anything else alone (it was written already, or changed later), so
// finishing is safe to repeat and never plans anything anew: no second invoice number is drawn.
//
// Operations run one at a time, in call order, on the UI thread. Before planning, each waits until
// the earlier writes of the boxes it touches have completed, so the values it records as "before" are
// the files' values. A plan that throws refuses the operation: nothing is written and the future
// fails with the plan's error. An intent left behind by a failed write is finished before the next
// operation plans; while it cannot be finished, every operation fails with the reason.
class OperationLog {
public:
    OperationLog() = delete;

    using Plan = std::function<std::vector<BoxWrite>()>;

    // Completes when every write of the plan has completed; fails when the plan refused, when the
    // intent could not be stored (then nothing was written), or with the first failed write (the
    // intent then stays and is finished later).
    static QFuture<void> run(const QString &name, Plan plan);

    // Finishes every intent in "bIntents", oldest first. Start-up calls it before any screen reads.
    static QFuture<void> finishPending();

    // The registry name of an open box ("bCustomers"), for a plan's writes; throws for any other box.
    static QString boxName(const kevra::Box &box);

    // How many intents are stored: 0 when every operation has finished.
    static size_t pendingCount();

    // Forgets queued operations and the in-memory state (tests open fresh boxes per case).
    static void resetForTesting();
};

} // namespace tillora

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
// An operation plans its writes from what the boxes hold, checks each (the box exists, the store
// takes the key, the value decodes as its box's record), stores them as an intent in "bIntents"
// (with each key's value before) and then issues the writes. The stored intent is the commit point:
// - before it nothing is written, and the operation fails (the plan refused, a write failed its
//   check, or the intent could not be stored); a retry plans anew, from the same values, so it
//   draws the same invoice number and stores the operation once;
// - from it on the operation has happened and its future succeeds, whatever the box writes do. The
//   boxes show the planned values from then on, also when a write fails (the store keeps them in
//   memory): no reader sees the operation half done. A failed write is told once as a notice in
//   plain words and finished later: before the next operation plans, and on a timer.
// When the writes have all completed the intent is removed.
//
// Finishing an intent left behind (by a crash or a failed write) writes each key's planned value
// where the key still holds its value from before and leaves a key that holds anything else alone
// (it was written already, or changed later), so finishing is safe to repeat and never plans
// anything anew. Intents are finished oldest first, in one pass over them. One that can never be
// finished (not decodable, a box that does not exist, a key or value that fails its check) is
// moved whole to "bIntentsSetAside" and told once ("An unfinished sale could not be completed and
// was set aside: bill 1000011009"); the others before and after it are finished. A write failing for
// a reason that can pass (a full disk) leaves the intents to the next try.
//
// Operations run one at a time, in call order, on the UI thread. Before planning, each waits until
// the earlier writes of the boxes it touches have completed, so the values it records as "before" are
// the ones the boxes hold.
class OperationLog {
public:
    OperationLog() = delete;

    using Plan = std::function<std::vector<BoxWrite>()>;

    // Completes when the operation has happened (see above); fails only when nothing was stored.
    static QFuture<void> run(const QString &name, Plan plan);

    // Finishes every intent in "bIntents", oldest first. Start-up calls it before any screen reads.
    // Fails when a write failed for a reason that can pass; the intents then wait for the next try.
    static QFuture<void> finishPending();

    // The registry name of an open box ("bCustomers"), for a plan's writes; throws for any other box.
    static QString boxName(const kevra::Box &box);

    // How many intents are stored: 0 when every operation has finished.
    static size_t pendingCount();

    // Receives what the log tells the people at the till, each text once, on a later turn of the
    // event loop: a write that failed after its intent was stored, an intent set aside. Texts told
    // before a receiver is set (at start-up) are handed to the first one set. None: they are kept.
    static void setNoticeReceiver(std::function<void(const QString &)> receiver);

    // How long after a failed write the log tries again on its own.
    static constexpr int kRetryMs = 10000;

    // Forgets queued operations, kept notices and the in-memory state (tests open fresh boxes per case).
    static void resetForTesting();
};

} // namespace tillora

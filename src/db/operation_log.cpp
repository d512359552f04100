#include "db/operation_log.h"

#include <deque>
#include <memory>
#include <set>
#include <stdexcept>

#include <QCoreApplication>

#include "db/dbs.h"
#include "kevra/future.h"
#include "utils/future_failure.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

using kevra::Key;
using kevra::Value;

// A write as stored in its intent: the key's value before (none: absent) and after (none: deleted).
struct LoggedWrite {
    QString box;
    Key key;
    std::optional<Value> before;
    std::optional<Value> after;
};

kevra::Box &boxNamed(const QString &name) {
    for (const BoxSlot &slot : boxSlots())
        if (name == QLatin1String(slot.boxName) && slot.variable != &intentsBox) return slot.variable->get();
    throw std::invalid_argument("No box \"" + name.toStdString() + "\" for an operation");
}

std::optional<Value> currentValue(kevra::Box &box, const Key &key) {
    if (!box.containsKey(key)) return std::nullopt;
    return box.get(key);
}

Value encodeIntent(const QString &name, const std::vector<LoggedWrite> &writes) {
    std::vector<Value> list;
    list.reserve(writes.size());
    for (const LoggedWrite &w : writes) {
        kevra::Map m;
        m.append(Value("box"), Value(w.box));
        m.append(Value("key"), w.key.value());
        if (w.before) m.append(Value("before"), *w.before);
        if (w.after) m.append(Value("after"), *w.after);
        list.push_back(Value(std::move(m)));
    }
    kevra::Map intent;
    intent.append(Value("operation"), Value(name));
    intent.append(Value("writes"), Value::list(std::move(list)));
    return Value(std::move(intent));
}

std::vector<LoggedWrite> decodeIntent(const Value &stored) {
    if (!stored.isMap()) throw std::runtime_error("an intent that is not a map");
    const kevra::Map intent = stored.toMap();
    const Value writes = intent.value("writes");
    if (!writes.isList()) throw std::runtime_error("an intent without its writes");
    std::vector<LoggedWrite> out;
    for (const Value &element : writes.toList()) {
        if (!element.isMap()) throw std::runtime_error("an intent's write that is not a map");
        const kevra::Map m = element.toMap();
        const Value box = m.value("box");
        if (!box.isString()) throw std::runtime_error("an intent's write without its box");
        LoggedWrite w{box.toString(), Key(m.value("key")), std::nullopt, std::nullopt};
        if (const Value *before = m.find("before")) w.before = *before;
        if (const Value *after = m.find("after")) w.after = *after;
        out.push_back(std::move(w));
    }
    return out;
}

// Issues the writes, one batch of puts and one of deletions per box. When finishing an intent, only
// keys that still hold their value from before are written.
QFuture<void> issueWrites(const std::vector<LoggedWrite> &writes, bool onlyWhereUnchanged) {
    struct Batch {
        QString box;
        std::vector<std::pair<Key, Value>> puts;
        std::vector<Key> deletions;
    };
    std::vector<Batch> batches;
    try {
        for (const LoggedWrite &w : writes) {
            kevra::Box &box = boxNamed(w.box);
            if (onlyWhereUnchanged) {
                const std::optional<Value> now = currentValue(box, w.key);
                if (now == w.after || now != w.before) continue;
            }
            auto it = std::find_if(batches.begin(), batches.end(), [&](const Batch &b) { return b.box == w.box; });
            if (it == batches.end()) it = batches.insert(batches.end(), Batch{w.box, {}, {}});
            if (w.after)
                it->puts.emplace_back(w.key, *w.after);
            else
                it->deletions.push_back(w.key);
        }
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
    std::vector<QFuture<void>> issued;
    for (const Batch &b : batches) {
        kevra::Box &box = boxNamed(b.box);
        if (!b.puts.empty()) issued.push_back(box.putAll(b.puts));
        if (!b.deletions.empty()) issued.push_back(box.deleteAll(b.deletions));
    }
    return allOf(issued);
}

QFuture<void> flushBoxes(const std::set<QString> &names) {
    std::vector<QFuture<void>> flushed;
    try {
        for (const QString &name : names) flushed.push_back(boxNamed(name).flush());
    } catch (...) {
        return kevra::failedFuture<void>(std::current_exception());
    }
    return allOf(flushed);
}

std::set<QString> boxesOf(const std::vector<BoxWrite> &writes) {
    std::set<QString> names;
    for (const BoxWrite &w : writes) names.insert(w.box);
    return names;
}

// One write per key, the last one planned.
std::vector<LoggedWrite> withValuesBefore(const std::vector<BoxWrite> &writes) {
    std::vector<LoggedWrite> out;
    for (const BoxWrite &w : writes) {
        auto same = std::find_if(out.begin(), out.end(), [&](const LoggedWrite &o) { return o.box == w.box && o.key == w.key; });
        if (same != out.end()) {
            same->after = w.value;
            continue;
        }
        out.push_back({w.box, w.key, currentValue(boxNamed(w.box), w.key), w.value});
    }
    // Writing a key its own value again is no change to log.
    std::erase_if(out, [](const LoggedWrite &w) { return w.before == w.after; });
    return out;
}

bool unchangedSince(const std::vector<LoggedWrite> &writes) {
    for (const LoggedWrite &w : writes)
        if (currentValue(boxNamed(w.box), w.key) != w.before) return false;
    return true;
}

struct State {
    std::deque<std::function<void(std::function<void()>)>> queue;
    bool running = false;
    // An intent of this run was left behind by a failed write.
    bool leftBehind = false;
    int generation = 0;
};
State &state() {
    static State s;
    return s;
}

void runNext();

void enqueue(std::function<void(std::function<void()>)> job) {
    state().queue.push_back(std::move(job));
    if (!state().running) runNext();
}

void runNext() {
    State &s = state();
    if (s.queue.empty()) {
        s.running = false;
        return;
    }
    s.running = true;
    auto job = std::move(s.queue.front());
    s.queue.pop_front();
    const int generation = s.generation;
    job([generation] {
        if (state().generation != generation) return;
        // On a later turn: a long run of operations must not grow the stack.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [generation] {
            if (state().generation == generation) runNext();
        }, Qt::QueuedConnection);
    });
}

int64_t nextIntentKey() {
    const std::vector<Key> keys = DB::intents().keys();
    int64_t last = 0;
    for (const Key &k : keys)
        if (k.isInt()) last = std::max(last, k.intValue());
    return last + 1;
}

using Done = std::function<void(std::exception_ptr)>;

// Finishes every stored intent, oldest first, each written and removed before the next.
void finishAll(Done done) {
    const std::vector<Key> keys = DB::intents().keys();
    if (keys.empty()) {
        state().leftBehind = false;
        done(nullptr);
        return;
    }
    const Key key = keys.front();
    QFuture<void> written;
    try {
        written = issueWrites(decodeIntent(DB::intents().get(key)), true);
    } catch (const std::exception &e) {
        // Unreadable, so it cannot be finished; kept, it would stop every operation for good.
        qDebug("Dropping an unreadable intent %s: %s", qPrintable(key.toString()), e.what());
        written = kevra::readyFuture();
    }
    written.then(QtFuture::Launch::Sync, [key, done](QFuture<void> w) {
        if (std::exception_ptr error = kevra::exceptionOf(w)) return done(error);
        DB::intents().deleteKey(key).then(QtFuture::Launch::Sync, [done](QFuture<void> removed) {
            if (std::exception_ptr error = kevra::exceptionOf(removed)) return done(error);
            finishAll(done);
        });
    });
}

struct Operation : std::enable_shared_from_this<Operation> {
    QString name;
    OperationLog::Plan plan;
    kevra::Completion<void> done;
    std::function<void()> next;
    int64_t intentKey = 0;
    bool intentStored = false;

    void fail(std::exception_ptr error) {
        done.fail(error);
        next();
    }
    void succeed() {
        done.succeed();
        next();
    }

    void start() {
        auto self = shared_from_this();
        if (!state().leftBehind) {
            planAndFlush(0, {});
            return;
        }
        finishAll([self](std::exception_ptr error) {
            if (error) {
                self->fail(error);
                return;
            }
            self->planAndFlush(0, {});
        });
    }

    // Plans, waits for the earlier writes of the planned boxes, and plans again on what they hold.
    void planAndFlush(int round, std::set<QString> flushed) {
        auto self = shared_from_this();
        std::vector<BoxWrite> writes;
        try {
            writes = plan();
        } catch (...) {
            abandon(std::current_exception());
            return;
        }
        std::set<QString> boxes = boxesOf(writes);
        const bool covered = std::includes(flushed.begin(), flushed.end(), boxes.begin(), boxes.end());
        if (covered || round >= 4) {
            logAndWrite(round, writes);
            return;
        }
        boxes.insert(flushed.begin(), flushed.end());
        flushBoxes(boxes).then(QtFuture::Launch::Sync, [self, round, boxes](QFuture<void>) {
            self->planAndFlush(round + 1, boxes);
        });
    }

    // Refused: a stored intent of an earlier round is removed first, or it would be finished later.
    void abandon(std::exception_ptr error) {
        if (!intentStored) {
            fail(error);
            return;
        }
        auto self = shared_from_this();
        DB::intents().deleteKey(intentKey).then(QtFuture::Launch::Sync, [self, error](QFuture<void> removed) {
            if (failureOf(removed)) state().leftBehind = true;
            self->fail(error);
        });
    }

    void logAndWrite(int round, const std::vector<BoxWrite> &planned) {
        auto self = shared_from_this();
        std::vector<LoggedWrite> writes;
        try {
            writes = withValuesBefore(planned);
        } catch (...) {
            abandon(std::current_exception());
            return;
        }
        if (writes.empty()) {
            if (intentStored) {
                abandonQuietly();
                return;
            }
            succeed();
            return;
        }
        if (!intentStored) intentKey = nextIntentKey();
        QFuture<void> logged;
        try {
            logged = DB::intents().put(intentKey, encodeIntent(name, writes));
        } catch (...) {
            logged = kevra::failedFuture<void>(std::current_exception());
        }
        logged.then(QtFuture::Launch::Sync, [self, round, writes](QFuture<void> stored) {
            if (std::exception_ptr error = kevra::exceptionOf(stored)) {
                // Not logged, so nothing is written; an intent of an earlier round may still be there.
                if (self->intentStored) state().leftBehind = true;
                self->fail(error);
                return;
            }
            self->intentStored = true;
            bool unchanged = false;
            try {
                unchanged = unchangedSince(writes);
            } catch (...) {
            }
            // A writer outside these operations changed a key while the intent was stored: plan again.
            if (!unchanged && round < 8) {
                self->planAndFlush(round + 1, {});
                return;
            }
            self->write(writes);
        });
    }

    void abandonQuietly() {
        auto self = shared_from_this();
        DB::intents().deleteKey(intentKey).then(QtFuture::Launch::Sync, [self](QFuture<void> removed) {
            if (failureOf(removed)) state().leftBehind = true;
            self->succeed();
        });
    }

    void write(const std::vector<LoggedWrite> &writes) {
        auto self = shared_from_this();
        issueWrites(writes, false).then(QtFuture::Launch::Sync, [self](QFuture<void> written) {
            if (std::exception_ptr error = kevra::exceptionOf(written)) {
                // Some boxes hold the new values, some the old: the intent finishes it later.
                state().leftBehind = true;
                self->fail(error);
                return;
            }
            DB::intents().deleteKey(self->intentKey).then(QtFuture::Launch::Sync, [self](QFuture<void> removed) {
                // Every write is stored; an intent left behind only writes nothing when finished.
                if (failureOf(removed)) state().leftBehind = true;
                self->succeed();
            });
        });
    }
};

} // namespace

QFuture<void> OperationLog::run(const QString &name, Plan plan) {
    auto op = std::make_shared<Operation>();
    op->name = name;
    op->plan = std::move(plan);
    QFuture<void> result = op->done.future();
    enqueue([op](std::function<void()> next) {
        op->next = std::move(next);
        op->start();
    });
    return result;
}

QFuture<void> OperationLog::finishPending() {
    kevra::Completion<void> done;
    enqueue([done](std::function<void()> next) {
        finishAll([done, next](std::exception_ptr error) {
            if (error) state().leftBehind = true;
            done.settle(error);
            next();
        });
    });
    return done.future();
}

QString OperationLog::boxName(const kevra::Box &box) {
    for (const BoxSlot &slot : boxSlots())
        if (slot.variable->isAssigned() && slot.variable->ptr().get() == &box) return QString::fromLatin1(slot.boxName);
    throw std::invalid_argument("An operation can write only to the registry's boxes");
}

size_t OperationLog::pendingCount() { return DB::intents().length(); }

void OperationLog::resetForTesting() {
    State &s = state();
    s.queue.clear();
    s.running = false;
    s.leftBehind = false;
    ++s.generation;
}

} // namespace tillora

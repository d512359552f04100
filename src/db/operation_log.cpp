#include "db/operation_log.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include "db/dbs.h"
#include "db/record_checks.h"
#include "db/store_failure.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "utils/error_text.h"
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

// What each operation is called when it is told about: the word for an unfinished one, and what
// has happened once it is stored.
struct Wording {
    const char *noun;
    const char *stored;
};
Wording wordingOf(const QString &operation) {
    static const std::map<QString, Wording> words = {
        {QStringLiteral("store sale"), {"sale", "The sale is stored"}},
        {QStringLiteral("complete order"), {"sale", "The sale is stored"}},
        {QStringLiteral("store order"), {"order", "The order is stored"}},
        {QStringLiteral("close order"), {"order closing", "The order is closed"}},
        {QStringLiteral("assign driver"), {"driver assignment", "The driver is stored"}},
        {QStringLiteral("settle order"), {"payment mark", "The payment mark is stored"}},
        {QStringLiteral("credit"), {"credit update", "The credit is stored"}},
        {QStringLiteral("delete table"), {"table deletion", "The table is deleted"}},
        {QStringLiteral("delete section"), {"section deletion", "The section is deleted"}},
    };
    const auto it = words.find(operation);
    return it != words.end() ? it->second : Wording{"operation", "The change is stored"};
}

kevra::Box &boxNamed(const QString &name) {
    for (const BoxSlot &slot : boxSlots())
        if (name == QLatin1String(slot.boxName) && slot.variable != &intentsBox && slot.variable != &setAsideIntentsBox)
            return slot.variable->get();
    throw std::invalid_argument("No box \"" + name.toStdString() + "\" for an operation");
}

// boxNamed, looked up once per name.
kevra::Box &boxIn(std::map<QString, kevra::Box *> &found, const QString &name) {
    kevra::Box *&box = found[name];
    if (!box) box = &boxNamed(name);
    return *box;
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

struct Intent {
    QString operation;
    std::vector<LoggedWrite> writes;
};

// The boxes an operation may write: the registry's, the log's own two left out.
std::set<QString> writableBoxes() {
    std::set<QString> names;
    for (const BoxSlot &slot : boxSlots())
        if (slot.variable != &intentsBox && slot.variable != &setAsideIntentsBox) names.insert(QString::fromLatin1(slot.boxName));
    return names;
}

// Throws when the stored value is not an intent, or a write of it could never be made. Touches no
// box, so it runs on any thread.
Intent decodeIntent(const Value &stored, const std::set<QString> &boxes) {
    if (!stored.isMap()) throw std::runtime_error("an intent that is not a map");
    const kevra::Map intent = stored.toMap();
    Intent out;
    if (const Value *name = intent.find("operation"); name && name->isString()) out.operation = name->toString();
    const Value writes = intent.value("writes");
    if (!writes.isList()) throw std::runtime_error("an intent without its writes");
    for (const Value &element : writes.toList()) {
        if (!element.isMap()) throw std::runtime_error("an intent's write that is not a map");
        const kevra::Map m = element.toMap();
        const Value box = m.value("box");
        if (!box.isString()) throw std::runtime_error("an intent's write without its box");
        LoggedWrite w{box.toString(), Key(m.value("key")), std::nullopt, std::nullopt};
        if (const Value *before = m.find("before")) w.before = *before;
        if (const Value *after = m.find("after")) w.after = *after;
        if (!boxes.count(w.box)) throw std::invalid_argument("No box \"" + w.box.toStdString() + "\" for an operation");
        checkRecordWrite(w.box, w.key, w.after);
        out.writes.push_back(std::move(w));
    }
    return out;
}

// What a stored intent names, for the people told about it: "bill 1000011009", "order 17...".
QString namedIn(const Value &stored) {
    if (!stored.isMap()) return QString();
    const Value writes = stored.toMap().value("writes");
    if (!writes.isList()) return QString();
    QString order, other;
    for (const Value &element : writes.toList()) {
        if (!element.isMap()) continue;
        const kevra::Map m = element.toMap();
        const Value box = m.value("box"), key = m.value("key"), after = m.value("after");
        const QString keyText = key.isInt() ? QString::number(key.toInt()) : key.isString() ? key.toString() : QString();
        if (box == Value("bBills") && after.isMap()) {
            const Value billNo = after.toMap().value("billNo");
            if (billNo.isString()) return QStringLiteral("bill ") + billNo.toString();
        }
        if (box == Value("bTableOrders") && order.isEmpty() && !keyText.isEmpty()) order = QStringLiteral("order ") + keyText;
        if (box == Value("bCustomers") && other.isEmpty() && after.isMap()) {
            const Value name = after.toMap().value("fullName");
            if (name.isString()) other = QStringLiteral("customer ") + name.toString();
        }
        if (box == Value("bTables") && other.isEmpty() && !keyText.isEmpty() && keyText != QLatin1String("sections"))
            other = QStringLiteral("table ") + keyText;
    }
    return !order.isEmpty() ? order : other;
}

QString setAsideText(const Value &stored) {
    QString operation;
    if (stored.isMap())
        if (const Value *name = stored.toMap().find("operation"); name && name->isString()) operation = name->toString();
    const Wording words = wordingOf(operation);
    const QString named = namedIn(stored);
    QString text = QStringLiteral("An unfinished %1 could not be completed and was set aside").arg(QLatin1String(words.noun));
    if (!named.isEmpty()) text += QStringLiteral(": ") + named;
    return text;
}

// The writes of a list, as one batch of puts and one of deletions per box. Kept writes: a failed
// append leaves the values in the box for readers and for writeUnwritten.
QFuture<void> issueKept(const std::map<QString, std::vector<std::pair<Key, std::optional<Value>>>> &perBox) {
    std::vector<QFuture<void>> issued;
    for (const auto &[name, writes] : perBox) {
        kevra::Box &box = boxNamed(name);
        std::vector<std::pair<Key, Value>> puts;
        std::vector<Key> deletions;
        for (const auto &[key, value] : writes) {
            if (value)
                puts.emplace_back(key, *value);
            else
                deletions.push_back(key);
        }
        if (!puts.empty()) issued.push_back(box.putAllKept(puts));
        if (!deletions.empty()) issued.push_back(box.deleteAllKept(deletions));
    }
    return allOf(issued);
}

QFuture<void> issueWrites(const std::vector<LoggedWrite> &writes) {
    std::map<QString, std::vector<std::pair<Key, std::optional<Value>>>> perBox;
    for (const LoggedWrite &w : writes) perBox[w.box].emplace_back(w.key, w.after);
    return issueKept(perBox);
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

// One write per key, the last one planned; each checked as finishing would check it.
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
    for (const LoggedWrite &w : out) checkRecordWrite(w.box, w.key, w.after);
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
    bool retryScheduled = false;
    int generation = 0;
    // Intents of refused operations whose removal failed: removed, never finished.
    std::vector<Key> refused;
    std::function<void(const QString &)> receiver;
    QStringList untold;
};
State &state() {
    static State s;
    return s;
}

void tell(const QString &text) {
    State &s = state();
    if (!s.receiver) {
        s.untold.push_back(text);
        return;
    }
    const int generation = s.generation;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text, generation] {
        if (state().generation == generation && state().receiver) state().receiver(text);
    }, Qt::QueuedConnection);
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

bool anythingToFinish() {
    if (DB::intents().length() > 0 || !state().refused.empty()) return true;
    for (const BoxSlot &slot : boxSlots())
        if (slot.variable->isAssigned() && slot.variable->get().isOpen() && slot.variable->get().hasUnwritten()) return true;
    return false;
}

void finishAll(Done done);

void scheduleRetry() {
    State &s = state();
    if (s.retryScheduled || !QCoreApplication::instance()) return;
    s.retryScheduled = true;
    const int generation = s.generation;
    QTimer::singleShot(OperationLog::kRetryMs, QCoreApplication::instance(), [generation] {
        if (state().generation != generation) return;
        state().retryScheduled = false;
        enqueue([](std::function<void()> next) {
            finishAll([next](std::exception_ptr error) {
                if (error) qWarning("An unfinished operation could not be finished yet: %s", qPrintable(errorText(error)));
                next();
            });
        });
    });
}

// Appends again what failed kept writes left in memory only.
QFuture<void> writeUnwritten() {
    std::vector<QFuture<void>> written;
    for (const BoxSlot &slot : boxSlots()) {
        if (!slot.variable->isAssigned() || !slot.variable->get().isOpen()) continue;
        kevra::Box &box = slot.variable->get();
        if (box.hasUnwritten()) written.push_back(box.writeUnwritten());
    }
    return allOf(written);
}

// Finishes every stored intent in one pass, oldest first. Each key's state after the intents
// before it is followed in memory, so every intent is checked against what those left, and each
// box gets one batch. The intents are removed once their writes are in the files; one that fails a
// check is moved to "bIntentsSetAside" first, whole.
void finishAllNow(Done done) {
    std::shared_ptr<const kevra::DetachedValues> stored;
    try {
        stored = DB::intents().detachedValues();
    } catch (...) {
        done(std::current_exception());
        return;
    }
    // Decoding and checking is most of the work, and each intent's is its own: spread over threads.
    const size_t n = stored->size();
    std::vector<std::optional<Intent>> decoded(n);
    std::vector<std::string> refusals(n);
    const std::set<QString> boxes = writableBoxes();
    kevra::runShares(kevra::sharesFor(n, 512), n, [&](unsigned, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            try {
                decoded[i] = decodeIntent(stored->value(i), boxes);
            } catch (const std::exception &e) {
                refusals[i] = e.what();
            }
        }
    });

    // Intents of refused operations are removed without being finished, whatever else fails.
    const std::vector<Key> refused = std::exchange(state().refused, {});
    std::vector<Key> finished;
    std::vector<std::pair<Key, Value>> setAside;
    std::map<QString, std::vector<std::pair<Key, std::optional<Value>>>> perBox;
    std::map<QString, std::unordered_map<Key, size_t, kevra::KeyHash>> slotOf;
    std::map<QString, kevra::Box *> boxOf;
    try {
        for (size_t i = 0; i < n; ++i) {
            const Key &key = stored->key(i);
            if (std::find(refused.begin(), refused.end(), key) != refused.end()) continue;
            if (!decoded[i]) {
                qWarning("Setting aside intent %s, it can never be finished: %s", qPrintable(key.toString()), refusals[i].c_str());
                setAside.emplace_back(key, stored->value(i));
                continue;
            }
            for (const LoggedWrite &w : decoded[i]->writes) {
                auto &placed = slotOf[w.box];
                auto &writes = perBox[w.box];
                const auto planned = placed.find(w.key);
                const std::optional<Value> now =
                    planned != placed.end() ? writes[planned->second].second : currentValue(boxIn(boxOf, w.box), w.key);
                if (now == w.after || now != w.before) continue;
                if (planned != placed.end()) {
                    writes[planned->second].second = w.after;
                } else {
                    placed.emplace(w.key, writes.size());
                    writes.emplace_back(w.key, w.after);
                }
            }
            finished.push_back(key);
        }
    } catch (...) {
        state().refused.insert(state().refused.end(), refused.begin(), refused.end());
        done(std::current_exception());
        return;
    }

    QFuture<void> written;
    try {
        written = issueKept(perBox);
    } catch (...) {
        written = kevra::failedFuture<void>(std::current_exception());
    }
    std::vector<QFuture<int64_t>> kept;
    for (const auto &[key, stored] : setAside) {
        kevra::Map entry;
        entry.append(Value("key"), key.value());
        entry.append(Value("intent"), stored);
        entry.append(Value("setAsideAt"), Value(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)));
        try {
            kept.push_back(DB::setAsideIntents().add(Value(std::move(entry))));
        } catch (...) {
            kept.push_back(kevra::failedFuture<int64_t>(std::current_exception()));
        }
    }
    auto keptAll = std::make_shared<std::vector<QFuture<int64_t>>>(kept);
    std::vector<QFuture<void>> keptVoid(kept.begin(), kept.end());
    allOf({written, allOf(keptVoid)}).then(QtFuture::Launch::Sync, [done, written, keptAll, setAside, finished, refused](QFuture<void>) mutable {
        std::vector<Key> removable = refused;
        const std::exception_ptr writeError = kevra::exceptionOf(written);
        if (!writeError) removable.insert(removable.end(), finished.begin(), finished.end());
        std::exception_ptr keepError;
        for (size_t i = 0; i < setAside.size(); ++i) {
            if (std::exception_ptr e = kevra::exceptionOf((*keptAll)[i])) {
                keepError = e;
                continue;
            }
            removable.push_back(setAside[i].first);
            tell(setAsideText(setAside[i].second));
        }
        const std::exception_ptr error = writeError ? writeError : keepError;
        if (removable.empty()) return done(error);
        DB::intents().deleteAll(removable).then(QtFuture::Launch::Sync, [done, error, refused](QFuture<void> removed) {
            const std::exception_ptr removeError = kevra::exceptionOf(removed);
            if (removeError) state().refused.insert(state().refused.end(), refused.begin(), refused.end());
            done(error ? error : removeError);
        });
    });
}

// Writes what failed writes left in memory, then finishes the stored intents. A failure that can
// pass leaves what is left to a later try, on a timer.
void finishAll(Done done) {
    try {
        if (!anythingToFinish()) {
            done(nullptr);
            return;
        }
    } catch (...) {
        done(std::current_exception()); // the intents box is not open
        return;
    }
    writeUnwritten().then(QtFuture::Launch::Sync, [done](QFuture<void> unwritten) {
        // Until the files hold those values, the intents that name them must stay.
        if (std::exception_ptr error = kevra::exceptionOf(unwritten)) {
            scheduleRetry();
            done(error);
            return;
        }
        finishAllNow([done](std::exception_ptr error) {
            if (error) scheduleRetry();
            done(error);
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

    // An earlier intent is finished first; one that cannot be yet does not stop this operation:
    // the boxes show its values, and this one's intent follows it in the log.
    void start() {
        auto self = shared_from_this();
        finishAll([self](std::exception_ptr error) {
            if (error) qWarning("An unfinished operation could not be finished yet: %s", qPrintable(errorText(error)));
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
        const int64_t key = intentKey;
        DB::intents().deleteKey(key).then(QtFuture::Launch::Sync, [self, error, key](QFuture<void> removed) {
            if (failureOf(removed)) {
                state().refused.push_back(Key(key));
                scheduleRetry();
            }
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
        QFuture<void> logged;
        try {
            if (!intentStored) intentKey = nextIntentKey();
            logged = DB::intents().put(intentKey, encodeIntent(name, writes));
        } catch (...) {
            logged = kevra::failedFuture<void>(std::current_exception());
        }
        logged.then(QtFuture::Launch::Sync, [self, round, writes](QFuture<void> stored) {
            if (std::exception_ptr error = kevra::exceptionOf(stored)) {
                // Not logged, so nothing is written; an intent of an earlier round is removed.
                if (self->intentStored) {
                    self->abandon(error);
                    return;
                }
                self->fail(error);
                return;
            }
            self->intentStored = true;
            bool unchanged = true;
            try {
                unchanged = unchangedSince(writes);
            } catch (const std::exception &e) {
                // The boxes cannot be read (closed under it): planning again could not either. The
                // intent is stored, so the writes go ahead and report their own failure.
                qWarning("Could not compare an operation's keys after logging it: %s", e.what());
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
        const int64_t key = intentKey;
        DB::intents().deleteKey(key).then(QtFuture::Launch::Sync, [self, key](QFuture<void> removed) {
            if (failureOf(removed)) {
                state().refused.push_back(Key(key));
                scheduleRetry();
            }
            self->succeed();
        });
    }

    // From here the operation has happened: it succeeds whatever the writes do.
    void write(const std::vector<LoggedWrite> &writes) {
        auto self = shared_from_this();
        QFuture<void> issued;
        try {
            issued = issueWrites(writes);
        } catch (...) {
            issued = kevra::failedFuture<void>(std::current_exception());
        }
        issued.then(QtFuture::Launch::Sync, [self](QFuture<void> written) {
            if (std::exception_ptr error = kevra::exceptionOf(written)) {
                // The boxes show the planned values; the intent writes them to the files later.
                self->succeed();
                tell(storedButMessage(error, QString::fromLatin1(wordingOf(self->name).stored)));
                scheduleRetry();
                return;
            }
            DB::intents().deleteKey(self->intentKey).then(QtFuture::Launch::Sync, [self](QFuture<void> removed) {
                // Every write is stored; an intent left behind only writes nothing when finished.
                if (std::optional<QString> error = failureOf(removed)) {
                    qWarning("A finished operation's intent could not be removed yet: %s", qPrintable(*error));
                    scheduleRetry();
                }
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

void OperationLog::setNoticeReceiver(std::function<void(const QString &)> receiver) {
    State &s = state();
    s.receiver = std::move(receiver);
    if (!s.receiver) return;
    const QStringList untold = std::exchange(s.untold, {});
    for (const QString &text : untold) tell(text);
}

void OperationLog::resetForTesting() {
    State &s = state();
    s.queue.clear();
    s.running = false;
    s.retryScheduled = false;
    s.refused.clear();
    s.receiver = nullptr;
    s.untold.clear();
    ++s.generation;
}

} // namespace tillora

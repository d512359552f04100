#include "db/sales_archiver.h"

#include <atomic>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <QCoreApplication>
#include <QDebug>
#include <QThreadPool>

#include "db/archived_figures.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "kevra/free_on_worker.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/decimal.h"
#include "utils/error_text.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

// A QFuture runs only one continuation: a second then() on the same future silently replaces the
// first. The store shares futures (an opening in progress, a box's close), so everything here
// waits through kevra::whenFinished, which allows many, and every caller gets a future of its own.

struct ArchiveUse {
    int users = 0;
    int generation = 0;             // counts openings
    QFuture<kevra::BoxPtr> opening; // the store's opening, shared by the current users
};
ArchiveUse &archiveUse() {
    static ArchiveUse use;
    return use;
}

QObject *context() { return QCoreApplication::instance(); }

using kevra::exceptionOf;
using kevra::whenFinished;

QString monthKey(const QDate &d) { return QStringLiteral("%1-%2").arg(d.year()).arg(d.month()); }

double billTotal(const BillModel &b) { return b.subtotal() + b.totalTax() - b.totalDiscount(); }

// Bills box entries per step of the run: a run of a busy month is a few dozen archive writes, and
// the start window repaints between them.
constexpr size_t kMoveShare = 2000;

// The "createdAt" entry of a stored bill, none when it has none.
std::optional<Value> createdEntry(const Value &stored) {
    if (!stored.isMap()) return std::nullopt;
    const Value v = stored.toMap().value(Value("createdAt"));
    return v.isNull() ? std::nullopt : std::optional<Value>(v);
}

// Decides from a bill's creation text alone whether it was created before the 1st of the month;
// none when the text does not read (the bill does not either).
class OlderThan {
public:
    explicit OlderThan(const QDate &first)
        : before_(first.addDays(-1).toString(Qt::ISODate).toStdString()), first_(first.toString(Qt::ISODate).toStdString()),
          start_(first.startOfDay().toMSecsSinceEpoch()) {}

    std::optional<bool> operator()(const std::optional<Value> &created) const {
        if (!created || !created->isString()) return std::nullopt;
        const std::string_view text = created->utf8();
        // A local text of a day well away from the 1st says so itself; near the 1st a gap in the
        // clock can move a reading across midnight, so the time is worked out.
        const std::optional<std::string_view> day = storedCalendarDay(created);
        const bool plainLocal = (text.size() == 23 || text.size() == 26) && text[10] == 'T';
        if (day && plainLocal && (*day < before_ || *day > first_)) return *day < before_;
        try {
            return parseDateTimeText(created->toString()).time.toMSecsSinceEpoch() < start_;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

private:
    std::string before_, first_;
    qint64 start_;
};

// One archive run over the bills box as it was at its start, taken a share of entries at a time.
struct ArchiveRun {
    explicit ArchiveRun(const QDate &first) : older(first) {}
    OlderThan older;
    std::vector<kevra::Key> keys;          // of the bills box, in its key order
    std::vector<Value> values;             // as stored there; the archive gets them unchanged
    std::vector<signed char> isOlder;      // per entry: 1 older, 0 not, -1 its time does not read
    size_t next = 0;                       // the next entry to look at
    size_t total = 0, handled = 0;         // older bills, and those looked at so far
    QString month;                         // of the last older bill looked at ("2026-11")
    std::vector<kevra::Key> moved;         // now in the archive, to leave the bills box
    KnownSales known;                      // what the figures need of the moved bills, read once
    std::set<QDate> months;                // the month files the moved bills belong in
    bool figuresMatched = false;           // the figures matched the archive before this run wrote to it
    std::function<void(const ArchiveProgress &)> onProgress;
    kevra::BoxPtr archive;
    kevra::Completion<void> done;
    std::function<void()> writeMonth;

    void report() const {
        if (onProgress) onProgress({month, handled, total});
    }
};

// The month a bill's creation text names ("2026-11").
QString monthOf(const Value &stored) {
    const std::optional<Value> created = createdEntry(stored);
    if (const auto day = storedCalendarDay(created)) return QString::fromLatin1(day->data(), 7);
    if (!created || !created->isString()) return QString();
    try {
        return parseDateTimeText(created->toString()).time.toLocalTime().toString(QStringLiteral("yyyy-MM"));
    } catch (const std::exception &) {
        return QString();
    }
}

// Drops what it is given on a thread of the pool.
template <typename T> void releaseOnWorker(T taken) {
    kevra::freeOnWorker([held = std::make_shared<T>(std::move(taken))]() mutable { held.reset(); });
}

void debugLeftInPlace(const kevra::Key &key, const QString &why) {
    // One unreadable bill must not keep the shop from opening; it stays in the bills box.
    qDebug().noquote() << QStringLiteral("Error in archiveOldSales: bill %1 left in place: %2").arg(key.toString(), why);
}

void finishRun(std::shared_ptr<ArchiveRun> run);
void startRun(std::shared_ptr<ArchiveRun> run);

void failRun(const std::shared_ptr<ArchiveRun> &run, std::exception_ptr error) {
    run->archive.reset();
    whenFinished(SalesArchiver::releaseArchive(), context(), [run, error](QFuture<void>) { run->done.fail(error); });
}

// What a share's older bills read as: their figures and month, or why they do not read.
struct ShareRead {
    std::vector<std::optional<FiledSale>> filed;
    std::vector<QString> errors;
};

void writeShare(std::shared_ptr<ArchiveRun> run, size_t begin, size_t end, ShareRead read);

// Reads the next share of the bills box and writes its older bills to the archive as they are
// stored, awaited before the next share. A bill leaves the bills box only once every share is in
// the archive.
void moveShare(std::shared_ptr<ArchiveRun> run) {
    const size_t begin = run->next;
    if (begin == run->values.size()) return finishRun(run);
    const size_t end = std::min(begin + kMoveShare, run->values.size());
    // Reading the older bills is most of the work: on workers, so the start window turns. The
    // stored values and their marks stay as the scan left them while the run lasts. A bill whose
    // time does not read is read too, for the reason it fails.
    QFuture<ShareRead> read = runOnWorker(*QThreadPool::globalInstance(), [run, begin, end] {
        ShareRead r;
        r.filed.resize(end - begin);
        r.errors.resize(end - begin);
        kevra::runShares(kevra::sharesFor(end - begin, 256), end - begin, [&](unsigned, size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                const size_t i = begin + k;
                if (run->isOlder[i] == 0) continue;
                try {
                    r.filed[k] = ArchivedFigures::fileSale(run->values[i]);
                    if (run->isOlder[i] < 0) r.filed[k].reset();
                } catch (const std::exception &e) {
                    r.errors[k] = QString::fromUtf8(e.what());
                }
            }
        });
        return r;
    });
    whenFinished(read, context(), [run, begin, end](QFuture<ShareRead> f) {
        ShareRead r;
        try {
            r = f.result();
        } catch (...) {
            return failRun(run, std::current_exception());
        }
        writeShare(run, begin, end, std::move(r));
    });
}

void writeShare(std::shared_ptr<ArchiveRun> run, size_t begin, size_t end, ShareRead read) {
    std::vector<std::optional<FiledSale>> &filed = read.filed;
    const std::vector<QString> &errors = read.errors;
    std::vector<std::pair<kevra::Key, Value>> entries;
    std::optional<size_t> lastOlder;
    for (size_t k = 0; k < filed.size(); ++k) {
        const size_t i = begin + k;
        if (run->isOlder[i] == 0) continue;
        if (run->isOlder[i] > 0) {
            ++run->handled;
            lastOlder = i;
        }
        if (!filed[k]) {
            if (!errors[k].isEmpty() || run->isOlder[i] > 0) debugLeftInPlace(run->keys[i], errors[k]);
            continue;
        }
        entries.emplace_back(kevra::Key(filed[k]->sale.id), run->values[i]);
        run->moved.push_back(run->keys[i]);
        run->months.insert(filed[k]->month);
        run->known.add(run->values[i], std::move(*filed[k]));
    }
    if (lastOlder) run->month = monthOf(run->values[*lastOlder]);
    run->next = end;
    try {
        whenFinished(run->archive->putAll(entries), context(), [run](QFuture<void> put) {
            if (std::exception_ptr error = exceptionOf(put)) return failRun(run, error);
            run->report();
            moveShare(run);
        });
    } catch (...) {
        failRun(run, std::current_exception());
    }
}

// Every moved bill is in the archive: they leave the bills box, the figures are formed and the
// archive is given back. The delete goes in steps, so that the start window turns between them; a
// run cut off between two leaves the bills of the later steps in both boxes, and the next start
// moves them again.
void finishRun(std::shared_ptr<ArchiveRun> run) {
    kevra::Completion<void> fromBills;
    try {
        fromBills.follow(DB::bills().deleteAllInSteps(std::move(run->moved)));
    } catch (...) {
        fromBills.fail(std::current_exception());
    }
    // What the run took of the bills box is done with: a hundred thousand values take a while to
    // free, so a worker frees them.
    releaseOnWorker(std::make_tuple(std::move(run->keys), std::move(run->values), std::move(run->isOlder)));
    whenFinished(fromBills.future(), context(), [run](QFuture<void> deleted) {
        const std::exception_ptr deleteError = exceptionOf(deleted);
        auto gathered = std::make_shared<std::optional<ArchivedFigures::Gathered>>();
        if (!deleteError) {
            // Only the months this run adds to need forming again when the figures matched the
            // archive before it; otherwise every month is formed from the archive.
            std::optional<std::vector<QDate>> months;
            if (run->figuresMatched) months = std::vector<QDate>(run->months.begin(), run->months.end());
            try {
                *gathered = ArchivedFigures::gather(*run->archive, months);
            } catch (const std::exception &e) {
                qDebug().noquote() << QStringLiteral("Error in archiveOldSales: figures not formed: %1").arg(QString::fromUtf8(e.what()));
            }
        }
        run->archive.reset();
        auto known = std::make_shared<KnownSales>(std::exchange(run->known, KnownSales()));
        whenFinished(SalesArchiver::releaseArchive(), context(), [run, deleteError, gathered, known](QFuture<void> closed) {
            const std::exception_ptr closeError = exceptionOf(closed);
            if (deleteError || closeError) {
                run->done.fail(deleteError ? deleteError : closeError);
                return;
            }
            if (!*gathered) {
                run->writeMonth();
                return;
            }
            // Formed and written on a worker: a month of a hundred thousand bills takes longer than
            // a frame. The stamp is of the closed file. Figures that fail leave no stamp, so readers
            // go to the archive itself.
            QFuture<void> written = runOnWorker(*QThreadPool::globalInstance(), [gathered, known, figures = ArchivedFigures::current()] {
                try {
                    figures.write(ArchivedFigures::form(**gathered, known.get()));
                } catch (const std::exception &e) {
                    qDebug().noquote() << QStringLiteral("Error in archiveOldSales: figures not written: %1").arg(QString::fromUtf8(e.what()));
                }
                // The values taken from the archive and the figures read are freed here too.
                gathered->reset();
                *known = KnownSales();
            });
            whenFinished(written, context(), [run](QFuture<void>) { run->writeMonth(); });
        });
    });
}

template <typename T> QFuture<T> scanArchive(std::function<T(kevra::Box &)> scan) {
    return SalesArchiver::withArchive<T>([scan = std::move(scan)](kevra::Box *box) { return scan(*box); });
}

} // namespace

int SalesArchiver::archiveUsers() { return archiveUse().users; }

int SalesArchiver::archiveOpenings() { return archiveUse().generation; }

QFuture<kevra::BoxPtr> SalesArchiver::acquireArchive() {
    ArchiveUse &use = archiveUse();
    ++use.users;
    kevra::Completion<kevra::BoxPtr> acquired;
    if (!use.opening.isValid()) {
        // The store holds a new opening back until a close still in progress has released the file.
        use.opening = DB::engine().openBox(kArchiveBoxName);
        whenFinished(use.opening, context(), [generation = ++use.generation](QFuture<kevra::BoxPtr> f) {
            if (!exceptionOf(f)) return;
            // A failed opening leaves no user behind: the next one tries again.
            ArchiveUse &u = archiveUse();
            if (u.generation == generation) {
                u.users = 0;
                u.opening = QFuture<kevra::BoxPtr>();
            }
        });
    }
    acquired.follow(use.opening);
    return acquired.future();
}

QFuture<void> SalesArchiver::releaseArchive() {
    ArchiveUse &use = archiveUse();
    if (use.users == 0) return kevra::readyFuture();
    if (--use.users > 0) return kevra::readyFuture();
    QFuture<kevra::BoxPtr> opening = std::exchange(use.opening, QFuture<kevra::BoxPtr>());
    if (!opening.isValid()) return kevra::readyFuture();
    kevra::Completion<void> closed;
    auto close = [closed](QFuture<kevra::BoxPtr> f) {
        kevra::BoxPtr box;
        try {
            box = f.result();
        } catch (...) {
            closed.succeed(); // never opened, nothing to close
            return;
        }
        try {
            closed.follow(box->close());
        } catch (...) {
            closed.fail(std::current_exception());
        }
    };
    // Closed at once when open, so an acquire right after this waits for the file instead of
    // getting the box that is about to close.
    if (opening.isFinished())
        close(opening);
    else
        whenFinished(opening, context(), close);
    return closed.future();
}

QFuture<void> SalesArchiver::useArchive(std::function<void(kevra::Box *)> read, ArchiveNeed need) {
    return useArchive([read = std::move(read)](kevra::Box *box, const std::optional<ReadError> &) { read(box); }, need);
}

QFuture<void> SalesArchiver::useArchive(std::function<void(kevra::Box *, const std::optional<ReadError> &)> read,
                                        ArchiveNeed need) {
    kevra::Completion<void> done;
    QFuture<kevra::BoxPtr> opening;
    try {
        opening = acquireArchive();
    } catch (...) {
        opening = kevra::failedFuture<kevra::BoxPtr>(std::current_exception());
    }
    whenFinished(opening, context(), [done, read = std::move(read), need](QFuture<kevra::BoxPtr> opened) {
        kevra::BoxPtr box;
        std::optional<ReadError> unopened;
        if (const std::exception_ptr error = exceptionOf(opened)) {
            if (need == ArchiveNeed::Required) {
                done.fail(error); // nothing acquired, nothing to release
                return;
            }
            qDebug().noquote() << "Archive not opened:" << errorText(error);
            unopened = readErrorOf(error);
        } else {
            box = opened.result();
        }
        std::exception_ptr readError;
        try {
            read(box.get(), unopened);
        } catch (...) {
            readError = std::current_exception();
        }
        if (!box) {
            done.settle(readError);
            return;
        }
        box.reset();
        whenFinished(releaseArchive(), context(), [done, readError, need](QFuture<void> closed) {
            std::exception_ptr closeError = exceptionOf(closed);
            if (closeError && need == ArchiveNeed::Optional) {
                qDebug().noquote() << "Archive not closed:" << errorText(closeError);
                closeError = nullptr;
            }
            done.settle(readError ? readError : closeError);
        });
    });
    return done.future();
}

bool SalesArchiver::runIsDue() {
    const Value last = DB::main().get("lastArchivedMonth");
    return !last.isString() || last.toString() != monthKey(Clock::now().date());
}

QFuture<void> SalesArchiver::archiveOldSales(std::function<void(const ArchiveProgress &)> onProgress) {
    kevra::Completion<void> done;
    QFuture<void> result = done.future();
    try {
        const QDateTime now = Clock::now();
        const QString key = monthKey(now.date());
        const Value last = DB::main().get("lastArchivedMonth");
        if (last.isString() && last.toString() == key) {
            done.succeed();
            return result;
        }
        auto run = std::make_shared<ArchiveRun>(QDate(now.date().year(), now.date().month(), 1));
        run->done = done;
        run->writeMonth = [key, done] {
            try {
                done.follow(DB::main().put("lastArchivedMonth", Value(key)));
            } catch (...) {
                done.fail(std::current_exception());
            }
        };
        run->onProgress = std::move(onProgress);
        // A first start of a month may look at a hundred thousand bills: they are read, and their
        // creation texts looked at, on workers from a copy of the box taken now.
        struct Scan {
            std::vector<kevra::Key> keys;
            std::vector<Value> values;
            std::vector<signed char> isOlder;
        };
        // Handed over whole: a copy of a hundred thousand keys and values would be the UI thread's.
        QFuture<std::shared_ptr<Scan>> scanned = runOnWorker(*QThreadPool::globalInstance(), [taken = DB::bills().detachedValues(), older = run->older] {
            auto scan = std::make_shared<Scan>();
            Scan &s = *scan;
            s.keys.reserve(taken->size());
            for (size_t i = 0; i < taken->size(); ++i) s.keys.push_back(taken->key(i));
            s.values.resize(taken->size());
            s.isOlder.assign(taken->size(), 0);
            kevra::runShares(kevra::sharesFor(s.values.size(), 2048), s.values.size(), [&](unsigned, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    s.values[i] = taken->value(i);
                    const std::optional<bool> isOlder = older(createdEntry(s.values[i]));
                    s.isOlder[i] = isOlder ? *isOlder : -1;
                }
            });
            return scan;
        });
        whenFinished(scanned, context(), [run](QFuture<std::shared_ptr<Scan>> f) {
            try {
                const std::shared_ptr<Scan> s = f.result();
                run->keys = std::move(s->keys);
                run->values = std::move(s->values);
                run->isOlder = std::move(s->isOlder);
            } catch (...) {
                run->done.fail(std::current_exception());
                return;
            }
            startRun(run);
        });
    } catch (...) {
        done.fail(std::current_exception());
    }
    return result;
}

namespace {

void startRun(std::shared_ptr<ArchiveRun> run) {
    try {
        run->total = size_t(std::count(run->isOlder.begin(), run->isOlder.end(), 1));
        if (run->total == 0) {
            // Nothing to move and nothing to open; bills whose time does not read are named all the same.
            for (size_t i = 0; i < run->values.size(); ++i) {
                if (run->isOlder[i] >= 0) continue;
                try {
                    BillDB::readBill(run->values[i]);
                } catch (const std::exception &e) {
                    debugLeftInPlace(run->keys[i], QString::fromUtf8(e.what()));
                }
            }
            run->writeMonth();
            return;
        }
        run->figuresMatched = ArchivedFigures::current().isCurrent();
        run->month = monthOf(run->values[size_t(std::find(run->isOlder.begin(), run->isOlder.end(), 1) - run->isOlder.begin())]);
        run->report();
        whenFinished(SalesArchiver::acquireArchive(), context(), [run](QFuture<kevra::BoxPtr> opened) {
            try {
                run->archive = opened.result();
            } catch (...) {
                run->done.fail(std::current_exception());
                return;
            }
            moveShare(run);
        });
    } catch (...) {
        run->done.fail(std::current_exception());
    }
}

} // namespace

QFuture<double> SalesArchiver::getOlderSalesForDate(const QDateTime &date) {
    const QDateTime start = date.toLocalTime().date().startOfDay();
    const QDateTime end = date.toLocalTime().date().addDays(1).startOfDay();
    // The month figures beside the archive answer alike while they match it.
    const ArchivedFigures figures = ArchivedFigures::current();
    if (figures.isCurrent()) {
        try {
            Decimal sum;
            for (const ArchivedSale &s : figures.salesOfMonths(start.date(), start.date()))
                if (s.createdAt >= start && s.createdAt < end) sum += Decimal::fromDoubleOrZero(s.total);
            return kevra::readyFuture(sum.toDouble());
        } catch (...) {
            return kevra::failedFuture<double>(std::current_exception());
        }
    }
    return scanArchive<double>([start, end](kevra::Box &archive) {
        Decimal sum;
        for (const Value &v : archive.values()) {
            const BillModel bill = BillDB::readBill(v);
            if (bill.createdAt >= start && bill.createdAt < end) sum += Decimal::fromDoubleOrZero(billTotal(bill));
        }
        return sum.toDouble();
    });
}

QFuture<StoredBills> SalesArchiver::getOlderSalesStoredForMonth(const QDateTime &month) {
    const QDate d = month.toLocalTime().date();
    const qint64 start = QDate(d.year(), d.month(), 1).startOfDay().toMSecsSinceEpoch();
    const qint64 end = QDate(d.year(), d.month(), 1).addMonths(1).startOfDay().toMSecsSinceEpoch();
    // Only creation texts near the month are read; the stored text is local time, and a day either
    // side covers one written with a zone.
    const std::string lo = QDate(d.year(), d.month(), 1).addDays(-1).toString(Qt::ISODate).toStdString();
    const std::string hi = QDate(d.year(), d.month(), 1).addMonths(1).toString(Qt::ISODate).toStdString();
    // Without the figures the archive is scanned for the month's creation texts.
    const auto scanMonth = [start, end, lo, hi] {
        return scanArchive<StoredBills>([start, end, lo, hi](kevra::Box &archive) {
            const auto maybeInMonth = [&](const std::optional<Value> &created) {
                if (!created || !created->isString()) return true;
                const std::string_view text = created->utf8();
                if (text.size() < 10 || text[4] != '-' || text[7] != '-') return true;
                const std::string_view day = text.substr(0, 10);
                return day >= lo && day <= hi;
            };
            std::vector<Value> values = archive.valuesWhere("createdAt", maybeInMonth);
            std::vector<qint64> at;
            std::vector<Value> kept;
            for (Value &v : values) {
                const qint64 ms = BillDB::createdAtMsOf(v);
                if (ms >= start && ms < end) {
                    at.push_back(ms);
                    kept.push_back(std::move(v));
                }
            }
            std::vector<size_t> order(kept.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&at](size_t a, size_t b) { return at[a] > at[b]; });
            std::vector<Value> out;
            out.reserve(kept.size());
            for (size_t i : order) out.push_back(std::move(kept[i]));
            return StoredBills(std::move(out));
        });
    };
    // While the month figures match the archive they name the month's bills, their moments and
    // where their frames lie in the archive file: only those frames are read. Figures without the
    // places look the bills up in the archive box by key instead of scanning it.
    const ArchivedFigures figures = ArchivedFigures::current();
    if (!figures.isCurrent()) return scanMonth();
    // The month's sales are picked from the figures' files on a worker: a busy month is tens of
    // thousands of records to read and sort, which held the Sales tab for 20-30 ms.
    const QDate first(d.year(), d.month(), 1);
    QFuture<std::vector<ArchivedSale>> picked = runOnWorker(*QThreadPool::globalInstance(), [figures, first, start, end] {
        std::vector<ArchivedSale> sales = figures.salesOfMonths(first, first);
        std::vector<std::pair<qint64, ArchivedSale>> inMonth;
        for (ArchivedSale &sale : sales) {
            const qint64 ms = sale.createdAt.toMSecsSinceEpoch();
            if (ms >= start && ms < end) inMonth.emplace_back(ms, std::move(sale));
        }
        std::stable_sort(inMonth.begin(), inMonth.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::vector<ArchivedSale> newest;
        newest.reserve(inMonth.size());
        for (auto &[ms, sale] : inMonth) newest.push_back(std::move(sale));
        return newest;
    });
    kevra::Completion<StoredBills> done;
    whenFinished(picked, context(), [done, scanMonth](QFuture<std::vector<ArchivedSale>> f) {
        std::vector<ArchivedSale> newest;
        try {
            newest = f.result();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Archived figures unreadable, scanning the archive: %1").arg(errorText(std::current_exception()));
            done.follow(scanMonth());
            return;
        }
        if (newest.empty()) { // nothing to open the archive for
            done.succeed(StoredBills());
            return;
        }
        whenFinished(ArchivedFigures::storedBillsOf(newest), context(), [done, newest](QFuture<std::optional<StoredBills>> read) {
            if (const std::optional<StoredBills> &frames = read.result()) {
                done.succeed(*frames);
                return;
            }
            done.follow(scanArchive<StoredBills>([newest](kevra::Box &archive) {
                std::vector<Value> out;
                out.reserve(newest.size());
                for (const ArchivedSale &sale : newest) {
                    Value v = archive.get(kevra::Key(sale.id));
                    if (!v.isNull()) out.push_back(std::move(v));
                }
                return StoredBills(std::move(out));
            }));
        });
    });
    return done.future();
}

QFuture<std::vector<Value>> SalesArchiver::getOlderSalesValuesForMonth(const QDateTime &month) {
    return getOlderSalesStoredForMonth(month).then([](const StoredBills &stored) {
        std::vector<Value> out;
        out.reserve(stored.size());
        for (size_t i = 0; i < stored.size(); ++i) out.push_back(stored.value(i));
        return out;
    });
}

QFuture<std::vector<BillModel>> SalesArchiver::getOlderSalesForMonth(const QDateTime &month) {
    return getOlderSalesValuesForMonth(month).then([](const std::vector<Value> &values) {
        std::vector<BillModel> out;
        out.reserve(values.size());
        for (const Value &v : values) out.push_back(BillDB::readBill(v));
        return out;
    });
}

} // namespace tillora

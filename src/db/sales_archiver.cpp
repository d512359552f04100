#include "db/sales_archiver.h"

#include <optional>
#include <set>

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QPromise>

#include "db/archived_figures.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/decimal.h"

namespace tillora {

namespace {

// A QFuture runs only one continuation: a second then() on the same future silently replaces the
// first. The store shares futures (an opening in progress, a box's close), so everything here
// waits through watchers, which may be many, and every caller gets a future of its own.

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

template <typename T>
void fail(const std::shared_ptr<QPromise<T>> &promise, std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
}

// Runs then(future) on the UI thread once the future has finished.
template <typename T, typename Then>
void whenFinished(QFuture<T> future, Then then) {
    auto *watcher = new QFutureWatcher<T>(context());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, then]() mutable {
        watcher->deleteLater();
        then(watcher->future());
    });
    watcher->setFuture(future);
}

// Completes the promise as the future completes, result or error.
template <typename T>
void forward(QFuture<T> future, std::shared_ptr<QPromise<T>> promise) {
    whenFinished(future, [promise](QFuture<T> f) {
        try {
            if constexpr (std::is_void_v<T>) {
                f.waitForFinished();
            } else {
                promise->addResult(f.result());
            }
        } catch (...) {
            fail(promise, std::current_exception());
            return;
        }
        promise->finish();
    });
}

// Runs then(error) once the future has completed, with its error, or none.
template <typename T, typename Then>
void afterward(QFuture<T> future, Then then) {
    whenFinished(future, [then](QFuture<T> f) mutable {
        std::exception_ptr error;
        try {
            f.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        then(error);
    });
}

QString monthKey(const QDate &d) { return QStringLiteral("%1-%2").arg(d.year()).arg(d.month()); }

double billTotal(const BillModel &b) { return b.subtotal() + b.totalTax() - b.totalDiscount(); }

struct Candidate {
    kevra::Key key; // the key in the bills box
    BillModel bill;
};

// Moves candidates[i..] one at a time: archive write awaited, then the delete awaited.
void moveFrom(std::shared_ptr<std::vector<Candidate>> candidates, size_t i, kevra::BoxPtr archive,
              std::shared_ptr<QPromise<void>> done) {
    if (i == candidates->size()) {
        done->finish();
        return;
    }
    try {
        const Candidate &c = (*candidates)[i];
        kevra::Map entry;
        entry.insert(Value(c.bill.id), Value(c.bill.toMap()));
        afterward(archive->putAll(entry), [candidates, i, archive, done](std::exception_ptr error) {
            if (error) return fail(done, error);
            try {
                afterward(DB::bills().deleteAll({(*candidates)[i].key}),
                          [candidates, i, archive, done](std::exception_ptr deleteError) {
                              if (deleteError) return fail(done, deleteError);
                              moveFrom(candidates, i + 1, archive, done);
                          });
            } catch (...) {
                fail(done, std::current_exception());
            }
        });
    } catch (...) {
        fail(done, std::current_exception());
    }
}

// Scans the shared archive box once and releases it, also when the scan fails.
template <typename T>
QFuture<T> scanArchive(std::function<T(kevra::Box &)> scan) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    whenFinished(SalesArchiver::acquireArchive(), [promise, scan](QFuture<kevra::BoxPtr> opened) {
        kevra::BoxPtr box;
        try {
            box = opened.result();
        } catch (...) {
            return fail(promise, std::current_exception()); // nothing acquired, nothing to release
        }
        auto result = std::make_shared<std::optional<T>>();
        std::exception_ptr scanError;
        try {
            *result = scan(*box);
        } catch (...) {
            scanError = std::current_exception();
        }
        afterward(SalesArchiver::releaseArchive(), [promise, result, scanError](std::exception_ptr closeError) {
            if (scanError || closeError) return fail(promise, scanError ? scanError : closeError);
            promise->addResult(std::move(**result));
            promise->finish();
        });
    });
    return promise->future();
}

} // namespace

int SalesArchiver::archiveUsers() { return archiveUse().users; }

QFuture<kevra::BoxPtr> SalesArchiver::acquireArchive() {
    ArchiveUse &use = archiveUse();
    ++use.users;
    auto promise = std::make_shared<QPromise<kevra::BoxPtr>>();
    promise->start();
    if (!use.opening.isValid()) {
        // The store holds a new opening back until a close still in progress has released the file.
        use.opening = DB::engine().openBox(kArchiveBoxName);
        whenFinished(use.opening, [generation = ++use.generation](QFuture<kevra::BoxPtr> f) {
            try {
                f.waitForFinished();
            } catch (...) {
                // A failed opening leaves no user behind: the next one tries again.
                ArchiveUse &u = archiveUse();
                if (u.generation == generation) {
                    u.users = 0;
                    u.opening = QFuture<kevra::BoxPtr>();
                }
            }
        });
    }
    forward(use.opening, promise);
    return promise->future();
}

QFuture<void> SalesArchiver::releaseArchive() {
    ArchiveUse &use = archiveUse();
    if (use.users == 0) return kevra::readyFuture();
    if (--use.users > 0) return kevra::readyFuture();
    QFuture<kevra::BoxPtr> opening = std::exchange(use.opening, QFuture<kevra::BoxPtr>());
    if (!opening.isValid()) return kevra::readyFuture();
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    auto close = [closed](QFuture<kevra::BoxPtr> f) {
        kevra::BoxPtr box;
        try {
            box = f.result();
        } catch (...) {
            closed->finish(); // never opened, nothing to close
            return;
        }
        try {
            forward(box->close(), closed);
        } catch (...) {
            fail(closed, std::current_exception());
        }
    };
    // Closed at once when open, so an acquire right after this waits for the file instead of
    // getting the box that is about to close.
    if (opening.isFinished())
        close(opening);
    else
        whenFinished(opening, close);
    return closed->future();
}

QFuture<void> SalesArchiver::archiveOldSales() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    try {
        const QDateTime now = Clock::now();
        const QString key = monthKey(now.date());
        const Value last = DB::main().get("lastArchivedMonth");
        if (last.isString() && last.toString() == key) {
            done->finish();
            return result;
        }
        const QDateTime monthStart = QDate(now.date().year(), now.date().month(), 1).startOfDay();
        auto candidates = std::make_shared<std::vector<Candidate>>();
        kevra::Box &bills = DB::bills();
        const std::vector<kevra::Key> keys = bills.keys();
        const std::vector<Value> values = bills.values();
        for (size_t i = 0; i < keys.size(); ++i) {
            const kevra::Key &k = keys[i];
            try {
                BillModel bill = BillDB::readBill(values[i]);
                if (bill.createdAt < monthStart) candidates->push_back({k, std::move(bill)});
            } catch (const std::exception &e) {
                // One unreadable bill must not keep the shop from opening; it stays in the bills box.
                qDebug().noquote() << QStringLiteral("Error in archiveOldSales: bill %1 left in place: %2")
                                          .arg(k.toString(), QString::fromUtf8(e.what()));
            }
        }
        auto writeMonth = [key, done] {
            try {
                forward(DB::main().put("lastArchivedMonth", Value(key)), done);
            } catch (...) {
                fail(done, std::current_exception());
            }
        };
        if (candidates->empty()) {
            writeMonth();
            return result;
        }
        // The figures beside the archive: only the months this run adds to need forming again when
        // they matched the archive before it.
        std::optional<std::vector<QDate>> months;
        if (ArchivedFigures::current().isCurrent()) {
            // Months kept in the older layout are formed again too, with their frames' places.
            const std::vector<QDate> older = ArchivedFigures::current().monthsWithoutPlaces();
            std::set<QDate> touched(older.begin(), older.end());
            for (const Candidate &c : *candidates) {
                const QDate d = c.bill.createdAt.toLocalTime().date();
                touched.insert(QDate(d.year(), d.month(), 1));
            }
            months = std::vector<QDate>(touched.begin(), touched.end());
        }
        whenFinished(acquireArchive(), [candidates, done, writeMonth, months](QFuture<kevra::BoxPtr> opened) {
            kevra::BoxPtr archive;
            try {
                archive = opened.result();
            } catch (...) {
                return fail(done, std::current_exception());
            }
            auto moved = std::make_shared<QPromise<void>>();
            moved->start();
            moveFrom(candidates, 0, archive, moved);
            afterward(moved->future(), [done, writeMonth, archive, months](std::exception_ptr moveError) {
                auto formed = std::make_shared<std::optional<ArchivedFigures::Formed>>();
                if (!moveError) {
                    try {
                        *formed = ArchivedFigures::form(*archive, months);
                    } catch (const std::exception &e) {
                        qDebug().noquote() << QStringLiteral("Error in archiveOldSales: figures not formed: %1").arg(QString::fromUtf8(e.what()));
                    }
                }
                afterward(releaseArchive(), [done, writeMonth, moveError, formed](std::exception_ptr closeError) {
                    if (moveError || closeError) return fail(done, moveError ? moveError : closeError);
                    // The stamp is of the closed file. Figures that fail leave no stamp, so readers
                    // go to the archive itself.
                    if (*formed) {
                        try {
                            ArchivedFigures::current().write(**formed);
                        } catch (const std::exception &e) {
                            qDebug().noquote() << QStringLiteral("Error in archiveOldSales: figures not written: %1").arg(QString::fromUtf8(e.what()));
                        }
                    }
                    writeMonth();
                });
            });
        });
    } catch (...) {
        fail(done, std::current_exception());
    }
    return result;
}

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
    // While the month figures match the archive they name the month's bills, their moments and
    // where their frames lie in the archive file: only those frames are read. Figures without the
    // places look the bills up in the archive box by key instead of scanning it.
    const ArchivedFigures figures = ArchivedFigures::current();
    if (figures.isCurrent()) {
        try {
            std::vector<ArchivedSale> sales = figures.salesOfMonths(QDate(d.year(), d.month(), 1), QDate(d.year(), d.month(), 1));
            std::vector<std::pair<qint64, ArchivedSale>> inMonth;
            for (ArchivedSale &sale : sales) {
                const qint64 ms = sale.createdAt.toMSecsSinceEpoch();
                if (ms >= start && ms < end) inMonth.emplace_back(ms, std::move(sale));
            }
            std::stable_sort(inMonth.begin(), inMonth.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            if (inMonth.empty()) return kevra::readyFuture(StoredBills()); // nothing to open the archive for
            std::vector<ArchivedSale> newest;
            newest.reserve(inMonth.size());
            for (auto &[ms, sale] : inMonth) newest.push_back(std::move(sale));
            if (std::optional<StoredBills> read = figures.storedBillsOf(newest)) return kevra::readyFuture(std::move(*read));
            return scanArchive<StoredBills>([newest = std::move(newest)](kevra::Box &archive) {
                std::vector<Value> out;
                out.reserve(newest.size());
                for (const ArchivedSale &sale : newest) {
                    Value v = archive.get(kevra::Key(sale.id));
                    if (!v.isNull()) out.push_back(std::move(v));
                }
                return StoredBills(std::move(out));
            });
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Archived figures unreadable, scanning the archive: %1").arg(QString::fromUtf8(e.what()));
        }
    }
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

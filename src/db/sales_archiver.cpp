#include "db/sales_archiver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/decimal.h"

namespace tillora {

namespace {

struct ArchiveUse {
    int users = 0;
    QFuture<kevra::BoxPtr> opening;
    kevra::BoxPtr box;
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

QString monthKey(const QDate &d) { return QStringLiteral("%1-%2").arg(d.year()).arg(d.month()); }

double billTotal(const BillModel &b) { return b.subtotal() + b.totalTax() - b.totalDiscount(); }

// Moves candidates[i..] one at a time: archive write awaited, then the delete awaited.
void moveFrom(std::shared_ptr<std::vector<std::pair<QString, BillModel>>> candidates, size_t i, kevra::BoxPtr archive,
              std::shared_ptr<QPromise<void>> done) {
    if (i == candidates->size()) {
        done->finish();
        return;
    }
    const auto &[id, bill] = (*candidates)[i];
    kevra::Map entry;
    entry.insert(Value(id), Value(bill.toMap()));
    archive->putAll(entry)
        .then(context(),
              [candidates, i, archive, done] {
                  return DB::bills().deleteAll({kevra::Key((*candidates)[i].first)});
              })
        .unwrap()
        .then(context(), [candidates, i, archive, done] { moveFrom(candidates, i + 1, archive, done); })
        .onFailed(context(), [done] { fail(done, std::current_exception()); });
}

} // namespace

int SalesArchiver::archiveUsers() { return archiveUse().users; }

QFuture<kevra::BoxPtr> SalesArchiver::acquireArchive() {
    ArchiveUse &use = archiveUse();
    ++use.users;
    if (use.users > 1 && use.opening.isValid()) return use.opening;
    use.opening = DB::engine().openBox(kArchiveBoxName);
    use.opening.then(context(), [](kevra::BoxPtr box) { archiveUse().box = box; })
        .onFailed(context(), [] {
            // A failed opening leaves no user behind: the next one tries again.
            ArchiveUse &u = archiveUse();
            u.users = 0;
            u.opening = QFuture<kevra::BoxPtr>();
            u.box.reset();
        });
    return use.opening;
}

QFuture<void> SalesArchiver::releaseArchive() {
    ArchiveUse &use = archiveUse();
    if (use.users == 0) return kevra::readyFuture();
    if (--use.users > 0) return kevra::readyFuture();
    QFuture<kevra::BoxPtr> opening = use.opening;
    use.opening = QFuture<kevra::BoxPtr>();
    use.box.reset();
    if (!opening.isValid()) return kevra::readyFuture();
    return opening.then(context(), [](kevra::BoxPtr box) { return box->close(); }).unwrap();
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
        auto candidates = std::make_shared<std::vector<std::pair<QString, BillModel>>>();
        kevra::Box &bills = DB::bills();
        for (const kevra::Key &k : bills.keys()) {
            try {
                BillModel bill = BillDB::readBill(bills.get(k));
                if (bill.createdAt < monthStart) candidates->emplace_back(k.toString(), std::move(bill));
            } catch (const std::exception &e) {
                // One unreadable bill must not keep the shop from opening; it stays in the bills box.
                qDebug().noquote() << "Archive: bill" << k.toString() << "left in place, it cannot be read:" << e.what();
            }
        }
        auto writeMonth = [key, done] {
            DB::main()
                .put("lastArchivedMonth", Value(key))
                .then(context(), [done] { done->finish(); })
                .onFailed(context(), [done] { fail(done, std::current_exception()); });
        };
        if (candidates->empty()) {
            writeMonth();
            return result;
        }
        auto moved = std::make_shared<QPromise<void>>();
        moved->start();
        acquireArchive()
            .then(context(), [candidates, moved](kevra::BoxPtr archive) { moveFrom(candidates, 0, archive, moved); })
            .onFailed(context(), [moved] { fail(moved, std::current_exception()); });
        moved->future()
            .then(context(), [] { return releaseArchive(); })
            .unwrap()
            .then(context(), writeMonth)
            .onFailed(context(), [done] {
                releaseArchive();
                fail(done, std::current_exception());
            });
    } catch (...) {
        fail(done, std::current_exception());
    }
    return result;
}

QFuture<double> SalesArchiver::getOlderSalesForDate(const QDateTime &date) {
    const QDateTime start = date.toLocalTime().date().startOfDay();
    const QDateTime end = date.toLocalTime().date().addDays(1).startOfDay();
    return acquireArchive()
        .then(context(),
              [start, end](kevra::BoxPtr archive) {
                  Decimal sum;
                  try {
                      for (const Value &v : archive->values()) {
                          const BillModel bill = BillDB::readBill(v);
                          if (bill.createdAt >= start && bill.createdAt < end) sum += Decimal::fromDoubleOrZero(billTotal(bill));
                      }
                  } catch (...) {
                      releaseArchive();
                      throw;
                  }
                  return releaseArchive().then([total = sum.toDouble()] { return total; });
              })
        .unwrap();
}

QFuture<std::vector<BillModel>> SalesArchiver::getOlderSalesForMonth(const QDateTime &month) {
    const QDate d = month.toLocalTime().date();
    const QDateTime start = QDate(d.year(), d.month(), 1).startOfDay();
    const QDateTime end = QDate(d.year(), d.month(), 1).addMonths(1).startOfDay();
    return acquireArchive()
        .then(context(),
              [start, end](kevra::BoxPtr archive) {
                  std::vector<BillModel> out;
                  try {
                      for (const Value &v : archive->values()) {
                          BillModel bill = BillDB::readBill(v);
                          if (bill.createdAt >= start && bill.createdAt < end) out.push_back(std::move(bill));
                      }
                  } catch (...) {
                      releaseArchive();
                      throw;
                  }
                  std::stable_sort(out.begin(), out.end(),
                                   [](const BillModel &a, const BillModel &b) { return a.createdAt > b.createdAt; });
                  return releaseArchive().then([out = std::move(out)]() mutable { return std::move(out); });
              })
        .unwrap();
}

} // namespace tillora

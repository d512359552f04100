#pragma once

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QDateTime>
#include <QFuture>

#include "configs/main_db.h"
#include "db/archived_figures.h"
#include "kevra/box/box.h"
#include "models/bill_model.h"
#include "utils/read_result.h"

namespace tillora {

// Sales figures from the stored bills of DB::bills(), kept in DB::reports() for the sales overview.
// One object is one overview: it reads the bills once for all its figures, so make a fresh one with
// current() for each use. With an archive box (see SalesArchiver::acquireArchive), figures whose
// range reaches before the 1st of this month also count the archived bills of that range.
class ReportsDB {
public:
    // Entries point into the object's own lists.
    ReportsDB(const ReportsDB &) = delete;
    ReportsDB &operator=(const ReportsDB &) = delete;
    ReportsDB(ReportsDB &&) = default;
    // The archive box, when given, is the one box not taken from the registry. With archived
    // figures that are current (and no archive box), earlier-month figures come from them;
    // getBillsForDate then finds no archived bills, which only the archive box holds.
    static ReportsDB current(kevra::Box *archive = nullptr, const ArchivedFigures *figures = nullptr);
    // For a worker: over bills taken from the bills box and the store's hours read beforehand, it
    // touches no box; what it would write to the reports box is kept for takeWrites().
    // Values taken from the archive box, when given, stand for the box itself (and the figures are
    // not used).
    static ReportsDB taken(std::shared_ptr<const kevra::DetachedValues> bills, StoreConfigs::WorkingHours hours,
                           const ArchivedFigures *figures, std::shared_ptr<const kevra::DetachedValues> archive = nullptr);
    // The reports box writes kept so far, in call order (only taken() keeps them).
    std::vector<std::pair<QString, kevra::Value>> takeWrites() { return std::move(writes_); }

    // The bills of the business day of date, newest first.
    ReadResult<std::vector<BillModel>> getBillsForDate(const QDateTime &date);
    // A day whose sales cannot be read fails the future (a ReadFailure), and leaves a debug line.
    QFuture<double> calculateSalesForDate(const QDateTime &date);
    // Each figure that cannot be formed leaves a debug line, gives its zero result and stores
    // nothing; the first such failure is kept in failure() for the screen to tell.
    kevra::Map saveCurrentMonthReport();   // "today", "this_week", "this_month"
    double saveLastMonthSales();
    kevra::Map saveLast7DaysSales();       // "yyyy-MM-dd" -> total, oldest day first
    kevra::Map saveMonthlyWeeklySales();   // "thisMonth", "lastMonth" -> four week buckets
    const std::optional<ReadError> &failure() const { return failure_; }
    // The ten newest bills of the bills box.
    ReadResult<std::vector<BillModel>> getRecentBills();

    double getTodaysSales() const;
    double getThisWeekSales() const;
    double getThisMonthSales() const;
    double getLastMonthSales() const;
    kevra::Map getWeeklySalesData() const;
    std::vector<double> getThisMonthWeeklySales() const;
    std::vector<double> getLastMonthWeeklySales() const;

    // A bill's total: subtotal + tax - discount.
    static double billTotal(const BillModel &bill);

private:
    ReportsDB(kevra::Box *archive, const ArchivedFigures *figures);
    // The sum of the current bills of a business day.
    double totalOfDay(const QDate &day);
    // Keeps the failure being handled, unless an earlier one is kept.
    void keepFailure();

    struct Entry {
        QDate businessDate; // compared as days: every window is bounded by local midnights
        double total;
        const BillModel *bill; // none for an entry of the archived figures or of taken bills
    };
    // Every bill of the bills box, read once for this object; a stored value read by an earlier
    // object is not read again. Not for taken bills.
    const std::vector<std::shared_ptr<const BillModel>> &decodedBills();
    // The same with their business dates, in box order. Taken bills are read for these figures
    // alone (see readTaken).
    const std::vector<Entry> &currentBills();
    // Taken bills as currentBills() gives them: each one's business day and total from its amounts
    // and creation text alone where BillDB::readAmounts reads them, else from the bill read whole;
    // their creation instants and id hashes beside them.
    void readTaken();
    // The bill of currentBills()[i], read whole.
    BillModel currentBill(size_t i);
    // Archived bills whose business date lies in [from, to) (no upper bound when to is none), none
    // that the bills box also holds. Empty without an archive box.
    std::vector<Entry> archived(const QDate &from, const std::optional<QDate> &to = std::nullopt);
    // The ids of archived bills or sales that this month's bills also hold.
    template <typename Archived>
    std::unordered_set<QString> heldInBoth(const std::vector<Archived> &archived);
    double cached(const char *key) const;
    // The business day of a moment (the date of StoreConfigs::getWorkingTime), the store's hours
    // read once for this object.
    QDate businessDay(const QDateTime &t);
    std::vector<double> cachedBuckets(const char *key) const;
    void store(const char *key, const kevra::Value &value);

    kevra::Box *archive_;
    const ArchivedFigures *figures_;
    std::optional<StoreConfigs::WorkingHours> hours_;
    std::optional<std::vector<std::shared_ptr<const BillModel>>> currentBills_;
    std::vector<Entry> currentEntries_;
    std::vector<size_t> currentIdHashes_; // of each one's id (its UTF-8 text), made for heldInBoth
    bool entriesReady_ = false;
    std::shared_ptr<const kevra::DetachedValues> taken_; // the bills, when not read from the box
    std::shared_ptr<const kevra::DetachedValues> takenArchive_; // the archive's values, when not read from the box
    std::vector<qint64> takenCreatedMs_;                  // their creation instants, in box order
    bool keepWrites_ = false;
    std::vector<std::pair<QString, kevra::Value>> writes_;
    // Archived bills with a business date in [archivedFrom_, archivedTo_), read once per range.
    std::optional<QDate> archivedFrom_, archivedTo_;
    std::vector<BillModel> archivedBills_;
    std::vector<Entry> archivedEntries_;
    std::optional<ReadError> failure_; // the first figure that could not be formed
};

} // namespace tillora

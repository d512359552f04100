#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>

#include "db/archived_figures.h"
#include "kevra/box/box.h"
#include "models/bill_model.h"
#include "utils/read_error.h"

namespace tillora {

// How far an archive run is: the month of the bills in hand ("2026-11") and the bills of earlier
// months handled so far out of all of them.
struct ArchiveProgress {
    QString month;
    size_t done = 0;
    size_t total = 0;
};

// Keeps the bills box to the current month: once per calendar month, at start-up, older bills move
// to the archive box "bOlderSales". Also answers the questions that need archived bills.
class SalesArchiver {
public:
    SalesArchiver() = delete;

    static constexpr const char *kArchiveBoxName = "bOlderSales";

    // Moves every bill created before the 1st of this month, unless this month's run already
    // happened, stored as it was. A bill that cannot be read stays where it is and is named in a
    // debug line. Each bill is in the archive before it leaves the bills box, so a run cut off
    // anywhere loses nothing. onProgress hears, on the UI thread, of the start and of every
    // write to the archive; a run with nothing to move reports nothing.
    static QFuture<void> archiveOldSales(std::function<void(const ArchiveProgress &)> onProgress = {});
    // Whether this month's run is still to happen.
    static bool runIsDue();
    // Total of the archived bills created on the date's calendar day.
    static QFuture<double> getOlderSalesForDate(const QDateTime &date);
    // Archived bills created in the month of the given date, newest first.
    static QFuture<std::vector<BillModel>> getOlderSalesForMonth(const QDateTime &month);
    // The same bills as stored, not yet read (a list shows a page of them at a time).
    static QFuture<std::vector<Value>> getOlderSalesValuesForMonth(const QDateTime &month);
    // The same, each decoded only when asked for. While the month figures match the archive, the
    // bills' frames are read from the archive file itself and the box stays closed.
    static QFuture<StoredBills> getOlderSalesStoredForMonth(const QDateTime &month);

    // Shared use of the archive box: the first user opens it, the last one to release it closes it
    // (and the release completes when the close has). Every call gets a future of its own.
    static QFuture<kevra::BoxPtr> acquireArchive();
    static QFuture<void> releaseArchive();
    static int archiveUsers();
    // How many times the archive box has been opened by acquireArchive in this run.
    static int archiveOpenings();

    // Whether a read can do without the archive.
    enum class ArchiveNeed {
        Required, // a failed opening fails the read, and so does a failed close
        Optional, // a failed opening runs the read without the box (null); a failed close is logged
    };
    // Borrows the archive box, runs read over it on the UI thread and gives it back. The future
    // finishes once the box is given back, with read's value or the first failure of opening,
    // reading or giving back.
    template <typename T>
    static QFuture<T> withArchive(std::function<T(kevra::Box *)> read, ArchiveNeed need = ArchiveNeed::Required) {
        auto value = std::make_shared<std::optional<T>>();
        return useArchive([value, read = std::move(read)](kevra::Box *box) { *value = read(box); }, need)
            .then(QtFuture::Launch::Sync, [value] { return std::move(**value); });
    }
    static QFuture<void> useArchive(std::function<void(kevra::Box *)> read, ArchiveNeed need = ArchiveNeed::Required);
    // As withArchive with ArchiveNeed::Optional, for a read that tells the user what it did without:
    // a failed opening runs read with no box and why the archive could not be opened.
    template <typename T>
    static QFuture<T> withArchiveOrWhy(std::function<T(kevra::Box *, const std::optional<ReadError> &)> read) {
        auto value = std::make_shared<std::optional<T>>();
        return useArchive(
                   [value, read = std::move(read)](kevra::Box *box, const std::optional<ReadError> &unopened) {
                       *value = read(box, unopened);
                   },
                   ArchiveNeed::Optional)
            .then(QtFuture::Launch::Sync, [value] { return std::move(**value); });
    }
    static QFuture<void> useArchive(std::function<void(kevra::Box *, const std::optional<ReadError> &)> read, ArchiveNeed need);
};

} // namespace tillora

#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "kevra/decoded_cache.h"

namespace tillora {

// What the sales figures and the VAT report need of one archived bill.
struct ArchivedSale {
    QString id;
    // As a read of the bill gives it in the current zone, from its creation text as stored.
    QDateTime createdAt;
    QString createdText;
    // Whether its local month may be a neighbour of the month file it is kept in: a text with a
    // zone designator (its local day follows the zone) or one not of the stored form.
    bool wanders = false;
    double total = 0.0;
    double vat = 0.0;   // billVatOf(bill).vat
    double gross = 0.0; // billVatOf(bill).gross
    // Where the bill's frame lies in the archive file; offset -1 when not known (figures of an
    // older layout, or a bill stored under another key).
    qint64 frameOffset = -1;
    quint32 frameLength = 0;
};

// Stored bills in the order to list them, each read when first asked for: values already read, or
// frames of the archive file still encoded. Copies share the bills.
class StoredBills {
public:
    StoredBills() = default;
    explicit StoredBills(std::vector<kevra::Value> values);
    explicit StoredBills(std::shared_ptr<const kevra::DetachedValues> encoded);

    size_t size() const;
    // Decodes an encoded frame each time (the caller keeps what it reads); throws when it cannot.
    kevra::Value value(size_t i) const;

private:
    std::shared_ptr<const std::vector<kevra::Value>> values_;
    std::shared_ptr<const kevra::DetachedValues> encoded_;
};

// One archived bill's figures and the month file that keeps them: the month written in its
// creation text, which is its local month in every zone (the UTC month for a text with a zone).
struct FiledSale {
    QDate month;
    ArchivedSale sale;
};

// Figures of stored bills read already (the archive run reads each bill it moves), by the stored
// value they were read from, so forming the figures does not read those bills again.
class KnownSales {
public:
    void add(const kevra::Value &stored, FiledSale sale) { sales_.insert(stored, std::move(sale)); }
    // None when this very value was not read here.
    const FiledSale *find(const kevra::Value &stored) const { return sales_.find(stored); }
    size_t size() const { return sales_.size(); }

private:
    kevra::DecodedCache<FiledSale> sales_; // dropped whole when the run ends
};

// The figures of each archived month, kept in owner-only files beside the archive box so that the
// sales overview need not open the archive: one file per month of creation, and a stamp of the
// archive file they were formed from. They are trusted only while the archive file is exactly as
// stamped; anything else (no figures yet, a run cut off, a write to the archive from elsewhere)
// sends the reader back to the archive itself. They keep each bill's creation text as stored, so
// they answer in whatever zone they are read.
class ArchivedFigures {
public:
    // Over the box files' folder of DB::engine().
    static ArchivedFigures current();
    explicit ArchivedFigures(QString home);

    // Whether the figures match the archive file as it is now. No archive file and no figures
    // also match: nothing is archived.
    bool isCurrent() const;

    // The archived bills created in the months of [from, to] (every day of those months, local
    // time in the current zone), from the month files, in the archive's key order. Call only while
    // isCurrent(); throws a ReadFailure (damaged or unreadable) when a month file cannot be read.
    std::vector<ArchivedSale> salesOfMonths(const QDate &from, const QDate &to) const;
    // The stored bills of the sales, in the given order, read from their frames in the archive
    // file without opening the archive box; none when a sale's place is not known, the frame
    // found there is not an intact frame of that bill or the archive is held elsewhere (the caller
    // then asks the archive box). Call only while isCurrent().
    static QFuture<std::optional<StoredBills>> storedBillsOf(const std::vector<ArchivedSale> &sales);

    // Reads one stored bill (throws as BillDB::readBill does) for its figures and month file.
    static FiledSale fileSale(const kevra::Value &stored);

    // Forms the month figures from the open archive box (before it is closed, its writes finished):
    // of the given months (firsts of months) alone, or of every month when none are given. Values
    // found in `known` are not read again.
    struct Formed {
        std::vector<std::pair<QDate, std::vector<ArchivedSale>>> months;
        bool everything = false;
    };
    static Formed form(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths,
                       const KnownSales *known = nullptr);
    // form() in two steps: the box's values and their places, taken on the UI thread (a walk of
    // the index, nothing decoded), and the forming itself, which touches no box (a worker may run
    // it; `known` must outlive it).
    struct Gathered {
        std::optional<std::vector<QDate>> onlyMonths;
        std::shared_ptr<const kevra::DetachedValues> taken;
    };
    static Gathered gather(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths);
    static Formed form(const Gathered &gathered, const KnownSales *known = nullptr);
    // Writes the formed months and then, last, the stamp of the archive file as it is now (call it
    // once the archive is closed). A month left out of an `everything` set is removed.
    void write(const Formed &formed) const;

    // Deletes the month files, the stamp and their folder (the figures of erased bills); throws
    // when one stays.
    void remove() const;

    QString folder() const;
    QString archivePath() const;

private:
    QString stampNow() const;
    QString monthPath(const QDate &month) const;
    QString home_;
};

} // namespace tillora

#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QFuture>
#include <QHash>
#include <QString>

#include "db/created_at_reader.h"
#include "kevra/value.h"
#include "models/bill_model.h"
#include "utils/read_result.h"

namespace tillora {

// Bills keyed by the text of their box key, in the box's key order (integer keys ascending, then string
// keys by UTF-16 code units).
class BillMap {
public:
    using Entry = std::pair<QString, BillModel>;

    size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry &at(size_t i) const { return entries_.at(i); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // The bill under key, or none.
    const BillModel *find(const QString &key) const;
    std::optional<BillModel> value(const QString &key) const;
    QStringList keys() const;
    std::vector<BillModel> values() const;

    // Entries are appended in the order the caller gives; the keys are unique box keys.
    void append(QString key, BillModel bill);

private:
    std::vector<Entry> entries_;
    QHash<QString, size_t> index_;
};

// The positions of the bills, newest createdAt first; bills of the same moment keep their order.
// Each moment is converted once, so ten thousand bills sort in a few milliseconds.
std::vector<size_t> newestFirstOrder(const std::vector<const BillModel *> &bills);
// Sorts the bills newest first, as newestFirstOrder orders them.
void sortNewestFirst(std::vector<BillModel> &bills);

// The bills in DB::bills(). Reads go to the box's in-memory index; a stored value of the wrong shape
// fails the read. The archive keeps its bills in boxes of its own and reads them with readBill.
class BillDB {
public:
    BillDB() = delete;

    // Stores bill.toMap() under bill.id; completes when the write has completed, with the store's
    // write error if it failed.
    static QFuture<void> saveBill(const BillModel &bill);

    // Every entry of the box as a bill read from a string-keyed copy of the stored map, in key order.
    // One unreadable bill fails the whole list.
    static ReadResult<BillMap> getAllBillsAsMap();

    // One stored value read as a bill, as getAllBillsAsMap reads each. Throws RecordError, FormatError.
    static BillModel readBill(const Value &stored);
    // The amounts of a stored bill, read as readBill reads them, into `amounts`: its lines' price,
    // unit tax, quantity, discount and KOT option prices and the bill discount; every other field
    // is left as it was, so the totals are those of the bill read whole. Gives the UTF-8 text of
    // its id (a view into `stored`) and its creation reading (CreatedAtReader::wholeHourReading),
    // whose local time is its createdAt. None, and `amounts` of no use, whenever readBill is to
    // read the value: when it would fail, or when a field has a shape only readBill reads (a
    // creation text of another form or in an hour of a clock change). For many bills on a worker:
    // `amounts` keeps its room from one call to the next.
    struct AmountsRead {
        std::string_view id;
        CreatedAtReader::Reading created;
    };
    static std::optional<AmountsRead> readAmounts(const Value &stored, CreatedAtReader &createdAt, BillModel &amounts);
    // The creation moment of a stored bill (milliseconds since the epoch) from its "createdAt" text
    // alone; a value without that text is read whole, and fails as readBill fails.
    static qint64 createdAtMsOf(const Value &stored);
};

} // namespace tillora

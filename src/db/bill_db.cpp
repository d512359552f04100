/*
 * Reads and writes bills in DB::bills() and keeps them in BillMap, a vector of key and bill pairs
 * in the order appended, with a hash from key to position. Besides readBill, which reads a stored
 * value whole, readAmounts reads only what the totals need. fieldsOf finds a record's entries in
 * one pass, the small checks refuse any shape readBill would refuse, and lineAmounts does the same
 * for each line, so a caller can fall back to readBill whenever readAmounts gives none.
 * newestFirstOrder and sortNewestFirst order bills by creation moment.
 */
#include "db/bill_db.h"

#include <algorithm>
#include <array>

#include "db/dbs.h"
#include "utils/date_text.h"

namespace tillora {

void BillMap::append(QString key, BillModel bill) {
    // The position is taken before the push, since the size at that point is the index the new
    // entry gets.
    index_.insert(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(bill));
}

const BillModel *BillMap::find(const QString &key) const {
    const auto it = index_.constFind(key);
    // The pointer points into entries_, so it holds only until the next append may grow the
    // vector.
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
}

std::optional<BillModel> BillMap::value(const QString &key) const {
    if (const BillModel *bill = find(key)) return *bill;
    return std::nullopt;
}

QStringList BillMap::keys() const {
    QStringList result;
    result.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry &e : entries_) result.append(e.first);
    return result;
}

std::vector<BillModel> BillMap::values() const {
    std::vector<BillModel> result;
    result.reserve(entries_.size());
    for (const Entry &e : entries_) result.push_back(e.second);
    return result;
}

QFuture<void> BillDB::saveBill(const BillModel &bill) { return DB::bills().put(bill.id, bill.toMap()); }

BillModel BillDB::readBill(const Value &stored) { return BillModel::fromMap(stringKeyedMap(stored, "bill")); }

namespace {

// The entries of a stored record under the given names, found in one pass over the map (the first
// under a name, as a lookup finds it); false when a key is not a text, which fails readBill. A
// lookup by name would make a key value of the name on some maps, once per field. The names are
// in the order records are stored in, so each key is looked for from the name after the last found.
template <size_t N>
bool fieldsOf(const Map &m, const std::array<std::string_view, N> &names, std::array<const Value *, N> &found) {
    // Callers pass arrays left uninitialised, so every slot is cleared first; a name never met
    // stays null, which the checks read as none.
    found.fill(nullptr);
    size_t next = 0;
    for (const auto &[key, value] : m) {
        if (!key.isString()) return false;
        const std::string_view k = key.utf8();
        // Names are tried round-robin from next, at most N tries. With names id, name, productId
        // and a record stored in that order, each key matches on its first try; a key not among
        // the names costs N comparisons and leaves next as it was.
        for (size_t tried = 0, i = next; tried < N; ++tried, i = i + 1 == N ? 0 : i + 1)
            if (names[i] == k) {
                if (!found[i]) found[i] = &value;
                next = i + 1 == N ? 0 : i + 1;
                break;
            }
    }
    return true;
}

// The field checks of readAmounts: true where readBill's reading of the field would not fail.
bool none(const Value *v) { return !v || v->isNull(); }
bool textOrNone(const Value *v) { return none(v) || v->isString(); }
bool text(const Value *v) { return v && v->isString(); }
// Missing or null gives the fallback and true; a value of another kind gives false and leaves out
// untouched.
bool numberOr(const Value *v, double fallback, double &out) {
    if (none(v)) {
        out = fallback;
        return true;
    }
    if (!v->isNumber()) return false;
    out = v->toNumber();
    return true;
}

// A line's amounts as BillItemModel::fromMap reads them.
bool lineAmounts(const Value &stored, BillItemModel &line) {
    // The enumerators index both names and f, so their order must match the names array, which
    // follows the stored order of a line's fields.
    enum { id, name, productId, barcode, price, unitTax, tax, quantity, unit, discount, kotOptions, count };
    static constexpr std::array<std::string_view, count> names{"id",      "name",     "productId", "barcode",
                                                               "price",   "unitTax",  "tax",       "quantity",
                                                               "unit",    "discount", "kotOptions"};
    std::array<const Value *, count> f;
    if (!stored.isMap()) return false;
    const Map m = stored.toMap();
    if (!fieldsOf(m, names, f)) return false;
    if (!text(f[id]) || !text(f[name]) || !text(f[productId]) || !textOrNone(f[barcode])) return false;
    if (none(f[price]) || !f[price]->isNumber()) return false;
    line.price = f[price]->toNumber();
    // "unitTax" when present and not none, else the legacy key "tax".
    if (!none(f[unitTax])) {
        if (!f[unitTax]->isNumber()) return false;
        line.unitTax = f[unitTax]->toNumber();
    } else if (!numberOr(f[tax], 0.0, line.unitTax)) {
        return false;
    }
    if (!numberOr(f[quantity], 1.0, line.quantity) || !textOrNone(f[unit]) || !numberOr(f[discount], 0.0, line.discount))
        return false;
    // line is a reused slot of amounts.items, so options from an earlier bill are cleared before
    // this line's are added.
    line.kotOptions.clear();
    if (!none(f[kotOptions])) {
        if (!f[kotOptions]->isMap()) return false;
        for (const auto &[label, optionPrice] : f[kotOptions]->toMap()) {
            // The label is only checked to be text and is not kept, since only option prices count
            // towards the amounts.
            if (!label.isString() || !optionPrice.isDouble()) return false;
            line.kotOptions.emplace_back(QString(), optionPrice.toDouble());
        }
    }
    return true;
}

} // namespace

std::optional<BillDB::AmountsRead> BillDB::readAmounts(const Value &stored, CreatedAtReader &createdAt,
                                                     BillModel &amounts) {
    // The payment method and delivery type are read whatever they hold; they are named only to be
    // passed over in order.
    enum {
        id, billNo, customerId, customerName, items, createdAtText, isFinalized, paymentMethod, deliveryType,
        paidAmount, tenderAmount, discountOverall, notes, cashierId, storeId, deliveryPersonId, count
    };
    static constexpr std::array<std::string_view, count> names{
        "id",           "billNo",       "customerId",      "customerName", "items",     "createdAt",
        "isFinalized",  "paymentMethod", "deliveryType",   "paidAmount",   "tenderAmount", "discountOverall",
        "notes",        "cashierId",    "storeId",         "deliveryPersonId"};
    std::array<const Value *, count> f;
    if (!stored.isMap()) return std::nullopt;
    const Map m = stored.toMap();
    if (!fieldsOf(m, names, f)) return std::nullopt;
    if (!text(f[id]) || !text(f[billNo]) || !textOrNone(f[customerId]) || !textOrNone(f[customerName]))
        return std::nullopt;
    // Existing lines are kept and only grown, so their option vectors keep their room from call to
    // call; lines counts how many this bill fills.
    size_t lines = 0;
    if (!none(f[items])) {
        if (!f[items]->isList()) return std::nullopt;
        const std::vector<Value> list = f[items]->toList();
        if (amounts.items.size() < list.size()) amounts.items.resize(list.size());
        for (const Value &item : list)
            if (!lineAmounts(item, amounts.items[lines++])) return std::nullopt;
    }
    // Drops lines left over from a longer earlier bill; with no items, or null items, the bill
    // ends with no lines.
    amounts.items.resize(lines);
    double unused = 0.0;
    // Paid and tender amounts are checked only so that a value readBill would refuse also fails
    // here; their numbers go to unused.
    if (!(none(f[isFinalized]) || f[isFinalized]->isBool()) || !numberOr(f[paidAmount], 0.0, unused) ||
        !numberOr(f[tenderAmount], 0.0, unused) || !numberOr(f[discountOverall], 0.0, amounts.discountOverall) ||
        !textOrNone(f[notes]) || !textOrNone(f[cashierId]) || !textOrNone(f[storeId]) || !textOrNone(f[deliveryPersonId]))
        return std::nullopt;
    // The creation text is checked last: a text of another form, or one in an hour holding an
    // offset change, gives none, so the caller reads the bill whole.
    if (!text(f[createdAtText])) return std::nullopt;
    const std::optional<CreatedAtReader::Reading> reading = createdAt.wholeHourReading(*f[createdAtText]);
    if (!reading) return std::nullopt;
    return AmountsRead{f[id]->utf8(), *reading};
}

ReadResult<BillMap> BillDB::getAllBillsAsMap() {
    return readOrError([] {
        BillMap result;
        kevra::Box &box = DB::bills();
        const std::vector<kevra::Key> keys = box.keys();
        const std::vector<Value> values = box.values();
        // keys() and values() come in the same order, so index i pairs a key with its value; a
        // throw from readBill ends the lambda before result is returned, so no partial map comes
        // back.
        for (size_t i = 0; i < keys.size(); ++i) result.append(keys[i].toString(), readBill(values[i]));
        return result;
    });
}

qint64 BillDB::createdAtMsOf(const Value &stored) {
    if (stored.isMap()) {
        const Value created = stored.toMap().value(Value("createdAt"));
        // Only the createdAt text is parsed here; a map without a text there, and any non-map,
        // goes to readBill, which throws for what it cannot read.
        if (created.isString()) return parseDateTimeText(created.toString()).time.toMSecsSinceEpoch();
    }
    return readBill(stored).createdAt.toMSecsSinceEpoch();
}

std::vector<size_t> newestFirstOrder(const std::vector<const BillModel *> &bills) {
    std::vector<qint64> at(bills.size());
    for (size_t i = 0; i < bills.size(); ++i) at[i] = bills[i]->createdAt.toMSecsSinceEpoch();
    std::vector<size_t> order(bills.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted rather than bills, with > for newest first, and stable_sort keeps equal
    // moments in input order. With moments {5, 9, 5} the order is {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(), [&at](size_t a, size_t b) { return at[a] > at[b]; });
    return order;
}

void sortNewestFirst(std::vector<BillModel> &bills) {
    std::vector<const BillModel *> refs;
    refs.reserve(bills.size());
    for (const BillModel &b : bills) refs.push_back(&b);
    // refs point into bills, so the order is taken before any bill is moved.
    const std::vector<size_t> order = newestFirstOrder(refs);
    std::vector<BillModel> sorted;
    sorted.reserve(bills.size());
    // Moving into a new vector avoids overwriting a bill whose turn has not come yet; bills is
    // then replaced whole.
    for (size_t i : order) sorted.push_back(std::move(bills[i]));
    bills = std::move(sorted);
}

} // namespace tillora

#include "db/bill_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "utils/date_text.h"

namespace tillora {

void BillMap::append(QString key, BillModel bill) {
    index_.insert(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(bill));
}

const BillModel *BillMap::find(const QString &key) const {
    const auto it = index_.constFind(key);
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

ReadResult<BillMap> BillDB::getAllBillsAsMap() {
    return readOrError([] {
        BillMap result;
        kevra::Box &box = DB::bills();
        const std::vector<kevra::Key> keys = box.keys();
        const std::vector<Value> values = box.values();
        for (size_t i = 0; i < keys.size(); ++i) result.append(keys[i].toString(), readBill(values[i]));
        return result;
    });
}

qint64 BillDB::createdAtMsOf(const Value &stored) {
    if (stored.isMap()) {
        const Value created = stored.toMap().value(Value("createdAt"));
        if (created.isString()) return parseDateTimeText(created.toString()).time.toMSecsSinceEpoch();
    }
    return readBill(stored).createdAt.toMSecsSinceEpoch();
}

std::vector<size_t> newestFirstOrder(const std::vector<const BillModel *> &bills) {
    std::vector<qint64> at(bills.size());
    for (size_t i = 0; i < bills.size(); ++i) at[i] = bills[i]->createdAt.toMSecsSinceEpoch();
    std::vector<size_t> order(bills.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&at](size_t a, size_t b) { return at[a] > at[b]; });
    return order;
}

void sortNewestFirst(std::vector<BillModel> &bills) {
    std::vector<const BillModel *> refs;
    refs.reserve(bills.size());
    for (const BillModel &b : bills) refs.push_back(&b);
    const std::vector<size_t> order = newestFirstOrder(refs);
    std::vector<BillModel> sorted;
    sorted.reserve(bills.size());
    for (size_t i : order) sorted.push_back(std::move(bills[i]));
    bills = std::move(sorted);
}

} // namespace tillora

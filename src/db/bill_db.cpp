#include "db/bill_db.h"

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

QFuture<void> BillDB::saveBill(const BillModel &bill) { return box().put(bill.id, bill.toMap()); }

BillModel BillDB::readBill(const Value &stored) { return BillModel::fromMap(stringKeyedMap(stored, "bill")); }

BillMap BillDB::getAllBillsAsMap() const {
    BillMap result;
    const std::vector<kevra::Key> keys = box().keys();
    const std::vector<Value> values = box().values();
    for (size_t i = 0; i < keys.size(); ++i) result.append(keys[i].toString(), readBill(values[i]));
    return result;
}

} // namespace tillora

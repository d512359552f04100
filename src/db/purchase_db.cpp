/*
 * Stores purchases in the purchases box keyed by id. Every list and figure starts from
 * allPurchases, which decodes every stored value and sorts them newest first by createdAt, then
 * filters or counts. List reads return failures through readOrError, and getPurchase and
 * getStatistics throw through readOrThrow. generatePurchaseNo calls allPurchases with no wrapper.
 * Today's window and the received time both come from Clock::now().
 */
#include "db/purchase_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "kevra/future.h"
#include "utils/clock.h"

namespace tillora {

namespace {
std::vector<Purchase> allPurchases() {
    std::vector<Purchase> all;
    for (const Value &v : DB::purchases().values()) all.push_back(Purchase::fromMap(record::asMap(v, "purchase")));
    // stable_sort keeps box order among purchases with equal createdAt.
    std::stable_sort(all.begin(), all.end(),
                     [](const Purchase &a, const Purchase &b) { return a.createdAt > b.createdAt; });
    return all;
}
} // namespace

ReadResult<std::vector<Purchase>> PurchaseDB::getAllPurchases() { return readOrError(allPurchases); }

std::optional<Purchase> PurchaseDB::getPurchase(const QString &id) {
    return readOrThrow({}, [&id]() -> std::optional<Purchase> {
        const Value v = DB::purchases().get(id);
        if (v.isNull()) return std::nullopt;
        // fromMap is given no key, so the id comes from inside the stored map, unlike products.
        return Purchase::fromMap(record::asMap(v, "purchase"));
    });
}

QFuture<void> PurchaseDB::addPurchase(const Purchase &purchase) { return DB::purchases().put(purchase.id, purchase.toMap()); }

QFuture<void> PurchaseDB::markAsReceived(const QString &id) {
    // Reading first means the update replaces the whole record. copyWith keeps every field but the
    // two set below.
    const std::optional<Purchase> purchase = getPurchase(id);
    if (!purchase) return kevra::readyFuture();
    const QDateTime now = Clock::now();
    return addPurchase(purchase->copyWith([&now](Purchase &p) {
        p.status = PurchaseStatus::received;
        p.receivedAt = now;
    }));
}

ReadResult<std::vector<Purchase>> PurchaseDB::getTodaysPurchases() {
    return readOrError([] {
        // By calendar, so a day with a daylight-saving change is 23 or 25 hours long.
        const QDate today = Clock::now().date();
        const QDateTime start = today.startOfDay();
        // The day's end is the next day's start, so the window is half-open and a purchase made
        // exactly at midnight belongs to the new day.
        const QDateTime end = today.addDays(1).startOfDay();
        std::vector<Purchase> todays;
        for (Purchase &p : allPurchases())
            if (p.createdAt >= start && p.createdAt < end) todays.push_back(std::move(p));
        return todays;
    });
}

ReadResult<std::vector<Purchase>> PurchaseDB::getPurchasesByStatus(PurchaseStatus status) {
    return readOrError([status] {
        std::vector<Purchase> matching;
        for (Purchase &p : allPurchases())
            if (p.status == status) matching.push_back(std::move(p));
        return matching;
    });
}

namespace {
// Cancelled purchases add to totalAmount but to no per-status amount: pending 100, received 50 and
// cancelled 20 give total 170, pending 100 and received 50.
Map statistics() {
    int64_t pending = 0, received = 0, cancelled = 0;
    double total = 0.0, pendingAmount = 0.0, receivedAmount = 0.0;
    const std::vector<Purchase> all = allPurchases();
    for (const Purchase &p : all) {
        total += p.totalAmount;
        switch (p.status) {
        case PurchaseStatus::pending:
            ++pending;
            pendingAmount += p.totalAmount;
            break;
        case PurchaseStatus::received:
            ++received;
            receivedAmount += p.totalAmount;
            break;
        case PurchaseStatus::cancelled:
            ++cancelled;
            break;
        }
    }
    return record::MapBuilder()("totalPurchases", static_cast<int64_t>(all.size()))("pendingCount", pending)(
        "receivedCount", received)("cancelledCount", cancelled)("totalAmount", total)("pendingAmount", pendingAmount)(
        "receivedAmount", receivedAmount);
}
} // namespace

Map PurchaseDB::getStatistics() { return readOrThrow({}, statistics); }

QString PurchaseDB::generatePurchaseNo() {
    const QString prefix = QStringLiteral("PO-") + Clock::now().date().toString(QStringLiteral("yyyyMMdd")) + '-';
    int64_t n = 0;
    for (const Purchase &p : allPurchases())
        if (p.purchaseNo.startsWith(prefix)) ++n;
    // rightJustified pads to three digits and does not truncate, so the thousandth number of a day
    // ends in -1000.
    return prefix + QString::number(n + 1).rightJustified(3, QLatin1Char('0'));
}

} // namespace tillora

#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/purchase.h"
#include "utils/read_result.h"

namespace tillora {

// Purchases in DB::purchases(), keyed by id. One unreadable purchase fails every list; the other
// reads throw a ReadFailure with its kind.
class PurchaseDB {
public:
    PurchaseDB() = delete;

    // Newest first.
    static ReadResult<std::vector<Purchase>> getAllPurchases();
    static std::optional<Purchase> getPurchase(const QString &id);
    // Adds or replaces; completes when written.
    static QFuture<void> addPurchase(const Purchase &purchase);
    // Marks the purchase received now; completes at once when there is no such purchase.
    static QFuture<void> markAsReceived(const QString &id);
    // Created in [today's local midnight, the next one), newest first.
    static ReadResult<std::vector<Purchase>> getTodaysPurchases();
    static ReadResult<std::vector<Purchase>> getPurchasesByStatus(PurchaseStatus status);
    // "totalPurchases", "pendingCount", "receivedCount", "cancelledCount" (integers), then
    // "totalAmount", "pendingAmount", "receivedAmount" (doubles).
    static Map getStatistics();
    // "PO-20250307-004" for the fourth purchase numbered today.
    static QString generatePurchaseNo();
};

} // namespace tillora

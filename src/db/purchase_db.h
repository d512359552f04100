#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "models/purchase.h"

namespace tillora {

// Purchases in their box (DB::purchases()), keyed by id. One unreadable purchase fails every list.
class PurchaseDB {
public:
    explicit PurchaseDB(kevra::Box &box) : box_(box) {}

    // Newest first.
    std::vector<Purchase> getAllPurchases() const;
    std::optional<Purchase> getPurchase(const QString &id) const;
    // Adds or replaces; completes when written.
    QFuture<void> addPurchase(const Purchase &purchase);
    // Marks the purchase received now; completes at once when there is no such purchase.
    QFuture<void> markAsReceived(const QString &id);
    // Created in [today's local midnight, the next one), newest first.
    std::vector<Purchase> getTodaysPurchases() const;
    std::vector<Purchase> getPurchasesByStatus(PurchaseStatus status) const;
    // "totalPurchases", "pendingCount", "receivedCount", "cancelledCount" (integers), then
    // "totalAmount", "pendingAmount", "receivedAmount" (doubles).
    Map getStatistics() const;
    // "PO-20250307-004" for the fourth purchase numbered today.
    QString generatePurchaseNo() const;

private:
    kevra::Box &box_;
};

} // namespace tillora

#pragma once

#include <optional>
#include <tuple>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "models/purchase_item.h"
#include "models/record.h"

namespace tillora {

// New purchases are pending; cancelled is only ever read and filtered on.
enum class PurchaseStatus { pending, received, cancelled };

// "PurchaseStatus.pending"
QString toString(PurchaseStatus status);
// The stored value name: "pending".
QString valueName(PurchaseStatus status);
// none for a name that is no status.
std::optional<PurchaseStatus> purchaseStatusFromName(const QString &name);
const QStringList &purchaseStatusNames();

// Stock bought from a vendor. Totals are kept as stored; recalculate() derives them from the items.
struct Purchase : CopyWith<Purchase> {
    QString id;
    QString purchaseNo;
    QString vendorId;
    QString vendorName; // as it was when the purchase was made
    std::vector<PurchaseItem> items;
    double subtotal = 0.0;
    double taxRate = 0.0; // percent, for the whole purchase
    double taxAmount = 0.0;
    double totalAmount = 0.0;
    QString notes;
    PurchaseStatus status = PurchaseStatus::pending;
    QDateTime createdAt;
    std::optional<QDateTime> receivedAt;
    std::optional<QString> createdBy; // only ever read from stored data

    // A pending purchase made now, with a new id and its totals computed.
    static Purchase create(std::vector<PurchaseItem> items, const QString &notes, const QString &purchaseNo,
                           double taxRate, const QString &vendorId, const QString &vendorName);

    // A copy with subtotal, taxAmount and totalAmount computed from the items and taxRate.
    Purchase recalculate() const;

    static Purchase fromMap(const Map &map);
    Map toMap() const;

private:
    auto tie() const {
        return std::tie(id, purchaseNo, vendorId, vendorName, items, subtotal, taxRate, taxAmount, totalAmount, notes,
                        status, createdAt, receivedAt, createdBy);
    }

public:
    friend bool operator==(const Purchase &a, const Purchase &b) { return a.tie() == b.tie(); }
};

} // namespace tillora

#pragma once

#include <optional>

#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include "models/purchase.h"

class QScrollArea;

namespace tillora {

class LoadStateView;

// One status filter: filled with its colour when selected, light grey otherwise.
class FilterChip : public QPushButton {
    Q_OBJECT
public:
    FilterChip(const QString &label, const QColor &colour, QWidget *parent = nullptr);
    void setSelected(bool selected);

private:
    QColor colour_;
};

// One purchase: number, status badge, vendor, date, line count and total; "Mark Received" while
// pending. A tap opens it.
class PurchaseCard : public QPushButton {
    Q_OBJECT
public:
    PurchaseCard(const Purchase &purchase, std::function<void()> onOpen, std::function<void()> onMarkReceived,
                 QWidget *parent = nullptr);
    const Purchase &purchase() const { return purchase_; }
    // Null for a purchase that is not pending.
    QPushButton *markReceivedButton() const { return markReceived_; }
    QString statusText() const;
    QString detailText() const; // "Vendor · Mar 7, 2025 · 2 items"

private:
    Purchase purchase_;
    QPushButton *markReceived_ = nullptr;
};

// The "Purchases" tab: filter chips, "New Purchase" and the purchases newest first.
class PurchasesTab : public QWidget {
    Q_OBJECT
public:
    explicit PurchasesTab(QWidget *parent = nullptr);

    // "All", "Pending", "Received", "Cancelled".
    QList<FilterChip *> chips() const { return chips_; }
    QPushButton *newPurchaseButton() const { return newPurchase_; }
    QList<PurchaseCard *> cards() const;
    LoadStateView *stateView() const { return state_; }
    std::optional<PurchaseStatus> filter() const { return filter_; }

    void setFilter(std::optional<PurchaseStatus> filter);
    void loadPurchases();

private:
    void markReceived(const QString &id);

    std::optional<PurchaseStatus> filter_;
    QList<FilterChip *> chips_;
    QPushButton *newPurchase_;
    QScrollArea *scroll_;
    LoadStateView *state_ = nullptr;
};

} // namespace tillora

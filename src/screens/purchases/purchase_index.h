#pragma once

#include <QWidget>

#include "kevra/value.h"

class QLabel;
class QTabWidget;

namespace tillora {

class PurchasesTab;
class VendorsTab;

// The "Purchase" add-on page: purchase statistics over the tabs "Purchases" and "Vendors". The
// statistics are read once, when the page is built.
class PurchaseIndex : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseIndex(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }
    PurchasesTab *purchasesTab() const { return purchases_; }
    // The value shown on the statistics card with this label ("Total Purchases", ...).
    QString cardValue(const QString &label) const;

private:
    QWidget *summaryCard(const QString &label, const QString &value, const QIcon &icon, const QColor &colour,
                         bool isCurrency, QWidget *parent);

    QTabWidget *tabs_;
    PurchasesTab *purchases_;
    VendorsTab *vendors_;
};

} // namespace tillora

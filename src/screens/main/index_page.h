#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "models/table_order.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class SettingsChanges;

class LabelledIconButton;

// The sections of the main navigation, in bar order.
enum class NavTab { billing, tables, delivery, sales, products, customers, credits, reports, more, settings };

QString navTabLabel(NavTab tab); // "Billing", "Tables", ...

// The screen after sign-in: a top bar with the logo, "Sync" and one tab per section, and the
// selected section's page below it. The selection is kept by section, so a bar that gains or loses
// a tab between two builds still opens the section that was chosen.
class IndexPage : public QWidget {
    Q_OBJECT
public:
    explicit IndexPage(QWidget *parent = nullptr);
    ~IndexPage() override;

    // The tabs the bar would show now: add-ons shown in the menu add theirs, a manager gets "Reports".
    // A switch or staff record that cannot be read leaves its tab out and adds its
    // "Could not read <what>: <reason>" to failures.
    static std::vector<NavTab> availableTabs(QStringList *failures = nullptr);

    // The tabs of the last build, in bar order.
    const std::vector<NavTab> &tabs() const { return tabs_; }
    NavTab selectedTab() const { return selected_; }
    QWidget *currentPage() const { return page_; }
    // The tab button of a section in the last build; null when it has none.
    LabelledIconButton *tabButton(NavTab tab) const;
    QPushButton *syncButton() const { return sync_; }

    // As a tab tap: rebuilds the bar and shows that section's page afresh (unless it is already shown);
    // a section that has no tab any more falls back to Billing.
    void selectTab(NavTab tab);
    // Hand-over from the tables page: shows a new counter page holding this order.
    void openTableOrder(const TableOrder &order);
    const std::optional<TableOrder> &pendingTableOrder() const { return pendingOrder_; }
    // The counter has taken the pending order; later counter pages start empty.
    void clearPendingTableOrder();
    // Re-reads the menu switches and the role. The shown page stays while its tab does.
    void rebuild();

public slots:
    // Every press starts one upload. The back-office upload is not wired yet, so for now this says so
    // in an orange notice.
    void startSalesUpload();

private:
    void rebuildBar();
    void showPage();
    QWidget *createPage(NavTab tab);

    std::vector<NavTab> tabs_;
    QStringList toldFailures_; // read failures of the last build, already shown
    NavTab selected_ = NavTab::billing;
    std::optional<NavTab> pageTab_;
    std::optional<TableOrder> pendingOrder_;
    SettingsChanges *addonChanges_ = nullptr;
    QVBoxLayout *root_ = nullptr;
    QHBoxLayout *tabRow_ = nullptr;
    QPushButton *sync_ = nullptr;
    std::vector<std::pair<NavTab, QPointer<LabelledIconButton>>> buttons_;
    QPointer<QWidget> page_;
};

} // namespace tillora

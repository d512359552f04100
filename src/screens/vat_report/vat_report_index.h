#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QWidget>

#include "calculations/vat_calculations.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tillora {

class LoadStateView;

// The "VAT Report" add-on page: one calendar month's sales VAT, purchase VAT and the difference.
// Only reads.
class VatReportIndex : public QWidget {
    Q_OBJECT
public:
    explicit VatReportIndex(QWidget *parent = nullptr);
    ~VatReportIndex() override;

    const std::optional<VATReportData> &report() const { return report_; }
    QPushButton *monthChip() const { return monthChip_; }
    QPushButton *exportButton() const { return exportButton_; }
    // True while the report is being read.
    bool isLoading() const;
    LoadStateView *failureView() const { return failure_; }

    // Opens the date picker in year mode (first 1 January 2020, last now).
    void selectMonth();
    void setSelectedMonth(const QDateTime &month);

private:
    void load();
    void showReport(const VATReportData &report);
    QWidget *buildHeaderCard(QWidget *parent);
    QWidget *buildVATSummary(const VATReportData &report, QWidget *parent);

    QDateTime selectedMonth_;
    std::optional<VATReportData> report_;
    int generation_ = 0;
    std::shared_ptr<bool> archiveHeld_;
    QPushButton *monthChip_;
    QPushButton *exportButton_ = nullptr;
    QStackedWidget *pages_;
    QWidget *spinnerPage_;
    LoadStateView *failure_;
    QScrollArea *scroll_;
};

} // namespace tillora

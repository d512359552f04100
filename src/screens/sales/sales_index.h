#pragma once

#include <optional>
#include <vector>

#include <QPoint>

#include <QDateTime>
#include <QWidget>

#include "models/bill_model.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tillora {

class ActivitySpinner;
class BillDataSource;
class BillPageModel;
class LoadStateView;

// The "Sales" page: the bills of one month in a paginated table, each with its detail and reprint.
// The current month comes from the bills box, earlier months from the archive. Only reads.
class SalesIndex : public QWidget {
    Q_OBJECT
public:
    explicit SalesIndex(QWidget *parent = nullptr);

    QDateTime selectedMonth() const { return selectedMonth_; }
    // Makes the month the selected one and loads its bills.
    void setSelectedMonth(const QDateTime &month);
    int billCount() const;
    bool isLoading() const { return loading_; }

    QPushButton *monthChip() const { return monthChip_; }
    QTableView *table() const { return table_; }
    BillPageModel *model() const { return model_; }
    QPushButton *previousPage() const { return previous_; }
    QPushButton *nextPage() const { return next_; }
    QLabel *pageLabel() const { return pageLabel_; }
    LoadStateView *failure() const { return failure_; }
    // "No sales in <month>" in place of the table when the month has no bill.
    LoadStateView *emptyState() const { return empty_; }
    // Where the "Details" button of a row of the shown page is, in the table's viewport.
    std::optional<QPoint> detailsPoint(int pageRow) const;
    // What "Details" does: the row's bill in its dialog.
    void openDetails(int pageRow);

    void loadBills();
    void chooseMonth();

private:
    void showSource(BillDataSource source);
    void showFailure(const QString &reason);
    void showPage();
    void setLoading(bool loading);

    QDateTime selectedMonth_;
    bool loading_ = false;
    int generation_ = 0; // answers for a month no longer selected are dropped

    QPushButton *monthChip_;
    QStackedWidget *body_;
    ActivitySpinner *spinner_;
    QWidget *tablePage_;
    QTableView *table_;
    BillPageModel *model_;
    QPushButton *previous_;
    QPushButton *next_;
    QLabel *pageLabel_;
    LoadStateView *failure_;
    LoadStateView *empty_;
};

} // namespace tillora

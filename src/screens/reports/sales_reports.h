#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "calculations/report_figures.h"
#include "models/bill_model.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tillora {

class BuildSteps;
class DateChooser;
class DailySalesLineChart;
class MonthlySalesBarChart;
class LoadStateView;

// Where the overview gets what it does not read from the reports box; tests put slow or fixed
// answers here.
struct SalesReportsSources {
    std::function<QFuture<double>(const QDateTime &)> salesForDate = tillora::salesForDate;
    std::shared_ptr<DateChooser> chooser;  // the calendar dialog when none
};

// The "Reports" page for managers: the chosen day, this week, this month and last month, the last
// seven business days, this month's weeks against last month's, the newest bills and the day's
// printed report. Every figure comes from the reports box after a refresh when the page opens.
class SalesReports : public QWidget {
    Q_OBJECT
public:
    explicit SalesReports(QWidget *parent = nullptr);
    explicit SalesReports(SalesReportsSources sources, QWidget *parent = nullptr);
    ~SalesReports() override;

    double selectedDayTotal() const { return selectedDayTotal_; }
    bool isReady() const { return ready_; } // the refresh after opening has been shown
    // Whether the date is today's calendar date.
    static bool isToday(const QDateTime &date);

    // Makes the date the selected one (as "selectDate" does with a picked date).
    void setSelectedDate(const QDateTime &date);
    void selectDate();
    QFuture<void> printReport();

    QPushButton *dateButton() const { return dateButton_; }
    QPushButton *printButton() const { return printButton_; }
    QLabel *dateLine() const { return dateLine_; }
    DailySalesLineChart *lineChart() const { return lineChart_; }
    MonthlySalesBarChart *barChart() const { return barChart_; }
    QWidget *recentList() const { return recentList_; }

signals:
    void refreshed();

private:
    struct Body;
    // A build at once for a picked day; in steps, each on its own turn of the event loop, for the
    // first figures, where the toolkit's first charts, fonts and icons make it the page's longest.
    enum class Build { atOnce, inSteps };
    void rebuild(Build build = Build::atOnce);
    void addCards(Body &body);
    void addLineChart(Body &body);
    void addBarChart(Body &body);
    void addRecent(Body &body);
    void place(const Body &body);
    void showReady();
    void loadData(Build build = Build::atOnce);
    void showHeader();

    SalesReportsSources sources_;
    QDateTime selectedDate_;
    double selectedDayTotal_ = 0.0;
    std::vector<BillModel> recentBills_;
    std::optional<QString> recentError_;
    ReportFigures figures_;
    bool figuresIn_ = false; // the refresh has answered
    bool ready_ = false;
    int dayRequest_ = 0; // answers for a date no longer selected are dropped

    QLabel *dateLine_;
    QPushButton *dateButton_;
    QPushButton *printButton_;
    BuildSteps *steps_;
    QPointer<QWidget> building_; // a body built in steps, not yet placed
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_;
    DailySalesLineChart *lineChart_ = nullptr;
    MonthlySalesBarChart *barChart_ = nullptr;
    QWidget *recentList_ = nullptr;
};

} // namespace tillora

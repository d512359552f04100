#pragma once

#include <vector>

#include <QWidget>

#include "kevra/value.h"

class QChartView;
class QBarSet;
class QValueAxis;
class QLineSeries;
class QAreaSeries;

namespace tillora {

// The last seven business days as a line with a dot at every day and a fading fill below it; the
// bottom labels are the days of the month of the map's keys ("yyyy-MM-dd", oldest first).
class DailySalesLineChart : public QWidget {
    Q_OBJECT
public:
    explicit DailySalesLineChart(const kevra::Map &days, QWidget *parent = nullptr);

    QChartView *view() const { return view_; }
    QLineSeries *line() const { return line_; }
    // The bottom label of each point, in order.
    QStringList dayLabels() const { return labels_; }

private:
    QChartView *view_;
    QLineSeries *line_;
    QValueAxis *valueAxis_;
    QStringList labels_;
};

// This month's four week buckets beside last month's, "Week 1" to "Week 4".
class MonthlySalesBarChart : public QWidget {
    Q_OBJECT
public:
    MonthlySalesBarChart(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth,
                         QWidget *parent = nullptr);

    // The top of the value axis: the largest value (0 without values) times 1.1, rounded up.
    static double _getMaxY(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth);
    // The value-label interval: 1 without values; range / 5 for a positive range (1 if that is 0);
    // else 1 when the largest is 0 and largest / 2 otherwise.
    static double _getInterval(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth);

    QChartView *view() const { return view_; }
    QBarSet *thisMonthSet() const { return thisSet_; }
    QBarSet *lastMonthSet() const { return lastSet_; }
    QValueAxis *valueAxis() const { return valueAxis_; }

private:
    QChartView *view_;
    QBarSet *thisSet_;
    QBarSet *lastSet_;
    QValueAxis *valueAxis_;
};

} // namespace tillora

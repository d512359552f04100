/*
 * Builds the two sales charts on the reports page with Qt Charts, each in a 300 px high widget.
 * DailySalesLineChart plots one point per map entry, in map order, as a line over a faded area.
 * MonthlySalesBarChart compares this month and last month week by week, and its axis top and tick
 * step come from _getMaxY and _getInterval. Both charts share the flat background, the axis
 * styling and the view set up by the helpers in the anonymous namespace.
 */
#include "screens/reports/sales_charts.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include "components/common/theme.h"

namespace tillora {

namespace {

QChart *bareChart() {
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundBrush(theme::surface());
    chart->setMargins(QMargins(4, 4, 8, 4));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

void styleAxis(QAbstractAxis *axis, const QString &title) {
    QFont labels = theme::displayFont(theme::textSmall);
    axis->setLabelsFont(labels);
    axis->setLabelsColor(theme::textDark());
    QFont titleFont = theme::displayFont(theme::textSmall, 600);
    axis->setTitleFont(titleFont);
    axis->setTitleBrush(theme::textGrey());
    axis->setTitleText(title);
    axis->setLinePen(QPen(theme::border(), 1));
    axis->setGridLinePen(QPen(theme::ruleLight(), 1));
}

QChartView *viewOf(QChart *chart, QWidget *parent) {
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(theme::surface());
    view->setMinimumHeight(300);
    return view;
}

// Joins the two months into one list so their maximum and minimum can be taken together.
std::vector<double> together(const std::vector<double> &a, const std::vector<double> &b) {
    std::vector<double> all(a);
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

DailySalesLineChart::DailySalesLineChart(const kevra::Map &days, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dailySalesLineChart"));
    QChart *chart = bareChart();
    chart->legend()->hide();

    line_ = new QLineSeries(chart);
    auto *floor = new QLineSeries(chart);
    double top = 0;
    int i = 0;
    // Points go at x = 0, 1, 2, … in map order. A null value is drawn as 0. The label is the key's
    // text after its last '-', so a key ending in "-07" is labelled "07".
    for (const auto &[key, value] : days) {
        const double y = value.isNull() ? 0.0 : value.toDouble();
        line_->append(i, y);
        // The floor series stays at 0 under every point and gives the area series its lower edge,
        // so the shading fills down to the axis.
        floor->append(i, 0);
        const QString text = key.toString();
        labels_.push_back(text.mid(text.lastIndexOf(QLatin1Char('-')) + 1));
        top = std::max(top, y);
        ++i;
    }
    line_->setPen(QPen(theme::accentBlueBright(), 3));
    line_->setPointsVisible(true);
    line_->setMarkerSize(9);

    // The area is added before the line so the line and its dots are drawn on top of the shading.
    auto *area = new QAreaSeries(line_, floor);
    QLinearGradient fade(QPointF(0, 0), QPointF(0, 1));
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor strong = theme::accentBlueBright(), faint = theme::accentBlueBright();
    strong.setAlpha(90);
    faint.setAlpha(0);
    fade.setColorAt(0, strong);
    fade.setColorAt(1, faint);
    area->setBrush(fade);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    chart->addSeries(line_);

    auto *dayAxis = new QCategoryAxis(chart);
    dayAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    dayAxis->setStartValue(-1); // the first day's label sits on x = 0
    for (int k = 0; k < labels_.size(); ++k) dayAxis->append(labels_.at(k), k);
    // A little room either side, so the first and last dots are drawn whole.
    dayAxis->setRange(-0.15, std::max(1, int(labels_.size()) - 1) + 0.15);
    styleAxis(dayAxis, QStringLiteral("Day of month"));
    dayAxis->setGridLineVisible(true);
    valueAxis_ = new QValueAxis(chart);
    // 10% headroom above the highest day: a top of 200 asks for 0 to 220 before rounding. With no
    // sales, or only zeros, the range is 0 to 1.
    valueAxis_->setRange(0, top > 0 ? top * 1.1 : 1.0);
    valueAxis_->applyNiceNumbers();
    // The minimum is set to 0 again after nice-number rounding, so the value axis starts at zero.
    valueAxis_->setMin(0);
    valueAxis_->setLabelFormat(valueAxis_->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    styleAxis(valueAxis_, QStringLiteral("Sales"));
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(dayAxis);
        s->attachAxis(valueAxis_);
    }

    view_ = viewOf(chart, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedHeight(300);
}

// Ten percent above the largest value across both months, rounded up: 450 gives 495. With no
// values, or all zeros, it returns 0.
double MonthlySalesBarChart::_getMaxY(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth) {
    const std::vector<double> all = together(thisMonth, lastMonth);
    const double largest = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
    return std::ceil(largest * 1.1);
}

// Tick step is a fifth of the spread between the smallest and largest value: {100, 200, 600} gives
// 100. If every value is the same, the step is half that value, for example 50 gives 25. It is 1
// when the values are all zero or there are none.
double MonthlySalesBarChart::_getInterval(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth) {
    const std::vector<double> all = together(thisMonth, lastMonth);
    if (all.empty()) return 1;
    const double largest = *std::max_element(all.begin(), all.end());
    const double smallest = *std::min_element(all.begin(), all.end());
    const double range = largest - smallest;
    if (range <= 0) return largest == 0 ? 1 : largest / 2;
    const double interval = range / 5;
    return interval == 0 ? 1 : interval;
}

MonthlySalesBarChart::MonthlySalesBarChart(const std::vector<double> &thisMonth, const std::vector<double> &lastMonth,
                                           QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("monthlySalesBarChart"));
    QChart *chart = bareChart();
    thisSet_ = new QBarSet(QStringLiteral("This Month"), chart);
    lastSet_ = new QBarSet(QStringLiteral("Last Month"), chart);
    // Always exactly four weeks: a missing week is drawn as 0, and any entries past the fourth are
    // not shown.
    for (int week = 0; week < 4; ++week) {
        thisSet_->append(size_t(week) < thisMonth.size() ? thisMonth[size_t(week)] : 0.0);
        lastSet_->append(size_t(week) < lastMonth.size() ? lastMonth[size_t(week)] : 0.0);
    }
    thisSet_->setColor(theme::accentBlueBright());
    thisSet_->setBorderColor(theme::accentBlueBright());
    lastSet_->setColor(theme::accentGreenDark());
    lastSet_->setBorderColor(theme::accentGreenDark());
    auto *series = new QBarSeries(chart);
    series->append(thisSet_);
    series->append(lastSet_);
    series->setBarWidth(0.6);
    chart->addSeries(series);

    auto *weeks = new QBarCategoryAxis(chart);
    weeks->append({QStringLiteral("Week 1"), QStringLiteral("Week 2"), QStringLiteral("Week 3"), QStringLiteral("Week 4")});
    styleAxis(weeks, QString());
    weeks->setGridLineVisible(false);
    valueAxis_ = new QValueAxis(chart);
    // An empty store still gets a drawable axis: 0..1 while the top is 0.
    const double top = _getMaxY(thisMonth, lastMonth);
    // A top of 0 would give a zero-height axis, so it is replaced by 1.
    valueAxis_->setRange(0, top > 0 ? top : 1.0);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    // Anchoring the ticks at 0 puts the gridlines on whole multiples of the interval.
    valueAxis_->setTickAnchor(0);
    const double interval = _getInterval(thisMonth, lastMonth);
    valueAxis_->setTickInterval(interval);
    // Whole numbers once the steps are large enough to tell apart that way.
    valueAxis_->setLabelFormat(interval >= 10 || interval == std::floor(interval) ? QStringLiteral("%.0f")
                               : interval >= 1                                    ? QStringLiteral("%.1f")
                                                                                  : QStringLiteral("%.2f"));
    styleAxis(valueAxis_, QStringLiteral("Sales"));
    chart->addAxis(weeks, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    series->attachAxis(weeks);
    series->attachAxis(valueAxis_);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(theme::displayFont(theme::textSmall, 600));
    chart->legend()->setLabelColor(theme::textDark());

    view_ = viewOf(chart, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedHeight(300);
}

} // namespace tillora

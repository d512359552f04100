#pragma once

#include <optional>
#include <vector>

#include <QString>

#include <QDateTime>
#include <QFuture>

#include "kevra/value.h"
#include "models/bill_model.h"

namespace tillora {

// What the sales overview shows, as the reports box holds it after a refresh.
struct ReportFigures {
    double today = 0, thisWeek = 0, thisMonth = 0, lastMonth = 0;
    kevra::Map weeklySalesData;
    std::vector<double> thisMonthWeeks{0, 0, 0, 0}, lastMonthWeeks{0, 0, 0, 0};
    // "Could not read <figure>: <reason>" for the first figure that could not be read.
    std::optional<QString> failure;
};

// The cached figures as they stand; a figure that cannot be read counts as zero and is named in failure.
ReportFigures cachedReportFigures();

// Recomputes every cached figure of the overview, archived bills included, and completes when the
// reports box holds them, with the ten newest bills read on the way (or why they could not be read).
// A figure that cannot be formed keeps what the box held, and an archive that cannot be opened
// leaves its bills out of the earlier months' figures: either is told in failure ("Could not read
// <what>: <reason>").
struct RefreshedReports {
    std::vector<BillModel> recent;
    std::optional<QString> recentError;
    std::optional<QString> failure;
};
QFuture<RefreshedReports> refreshReportFigures();

// The bills whose business date is the day, newest first; a day before this month also takes the
// archived ones.
QFuture<std::vector<BillModel>> billsForBusinessDay(const QDateTime &date);

// The total of the day, archived bills included for an earlier month.
QFuture<double> salesForDate(const QDateTime &date);

} // namespace tillora

#include "db/reports_db.h"

#include <QDebug>
#include <unordered_set>

#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/future.h"
#include "models/record.h"
#include "utils/clock.h"
#include "utils/decimal.h"
#include "utils/ulid.h"

namespace tillora {

namespace {

QDateTime midnight(const QDate &d) { return d.startOfDay(); }
QDateTime firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1).startOfDay(); }

// Week bucket of a day of the month: 1-7, 8-14, 15-21, 22 to the end.
int bucketOf(const QDateTime &d) { return std::min(3, (d.date().day() - 1) / 7); }

// Totals pass through their shortest decimal text; one that has none counts as zero.
Decimal exact(double total) { return Decimal::fromDoubleOrZero(total); }

kevra::Map zeroReport() {
    kevra::Map m;
    m.append(Value("today"), Value(0.0));
    m.append(Value("this_week"), Value(0.0));
    m.append(Value("this_month"), Value(0.0));
    return m;
}

Value bucketsValue(const std::vector<double> &b) {
    std::vector<Value> items;
    for (double d : b) items.emplace_back(d);
    return Value::list(std::move(items));
}

void debugFailure(const char *what, const std::exception &e) { qDebug().noquote() << QString(what) + e.what(); }

} // namespace

ReportsDB::ReportsDB(kevra::Box &reports, kevra::Box &bills, kevra::Box *archive)
    : reports_(reports), bills_(bills), archive_(archive) {}

ReportsDB ReportsDB::current(kevra::Box *archive) { return ReportsDB(DB::reports(), DB::bills(), archive); }

double ReportsDB::billTotal(const BillModel &b) { return b.subtotal() + b.totalTax() - b.totalDiscount(); }

const std::vector<ReportsDB::Entry> &ReportsDB::currentBills() {
    if (!currentBills_) {
        std::vector<BillModel> bills;
        for (const Value &v : bills_.values()) bills.push_back(BillDB::readBill(v));
        currentEntries_.clear();
        currentEntries_.reserve(bills.size());
        currentBills_ = std::move(bills);
        for (const BillModel &b : *currentBills_)
            currentEntries_.push_back({b.id, StoreConfigs::getWorkingTime(b.createdAt), billTotal(b), &b});
    }
    return currentEntries_;
}

std::vector<ReportsDB::Entry> ReportsDB::archived(const QDateTime &from, const QDateTime &to) {
    std::vector<Entry> out;
    if (!archive_ || from >= to) return out;
    std::unordered_set<QString> inBills;
    for (const Entry &e : currentBills()) inBills.insert(e.id);
    // Ids are time-ordered; a generous margin around the range covers late closing hours.
    const qint64 lo = from.toMSecsSinceEpoch() - 3LL * 86400000;
    const qint64 hi = to.toMSecsSinceEpoch() + 3LL * 86400000;
    archivedBills_.clear();
    std::vector<std::pair<QString, BillModel>> found;
    for (const kevra::Key &k : archive_->keys()) {
        const QString id = k.toString();
        if (inBills.count(id)) continue;
        if (const auto t = ulidTime(id); t && (*t < lo || *t >= hi)) continue;
        found.emplace_back(id, BillDB::readBill(archive_->get(k)));
    }
    archivedBills_.reserve(found.size());
    for (auto &f : found) archivedBills_.push_back(std::move(f.second));
    for (const BillModel &b : archivedBills_) {
        const QDateTime d = StoreConfigs::getWorkingTime(b.createdAt);
        if (d >= from && d < to) out.push_back({b.id, d, billTotal(b), &b});
    }
    return out;
}

std::vector<BillModel> ReportsDB::getBillsForDate(const QDateTime &date) {
    try {
        const QDate day = date.toLocalTime().date();
        const QDateTime start = midnight(day);
        const QDateTime end = midnight(day.addDays(1));
        std::vector<BillModel> out;
        for (const Entry &e : currentBills())
            if (e.businessDate >= start && e.businessDate < end) out.push_back(*e.bill);
        const QDateTime monthStart = firstOfMonth(StoreConfigs::getWorkingTime(Clock::now()).date());
        for (const Entry &e : archived(start, std::min(end, monthStart))) out.push_back(*e.bill);
        std::stable_sort(out.begin(), out.end(), [](const BillModel &a, const BillModel &b) { return a.createdAt > b.createdAt; });
        return out;
    } catch (const std::exception &e) {
        debugFailure("Error in getBillsForDate: ", e);
        return {};
    }
}

QFuture<double> ReportsDB::calculateSalesForDate(const QDateTime &date) {
    auto zeroOnFailure = [](QFuture<double> f) {
        return f.onFailed([](const std::exception &e) {
            debugFailure("Error in calculateSalesForDate: ", e);
            return 0.0;
        });
    };
    try {
        const QDateTime monthStart = firstOfMonth(StoreConfigs::getWorkingTime(Clock::now()).date());
        if (date < monthStart) return zeroOnFailure(SalesArchiver::getOlderSalesForDate(date));
        const QDate day = date.toLocalTime().date();
        const QDateTime start = midnight(day);
        const QDateTime end = midnight(day.addDays(1));
        Decimal sum;
        for (const Entry &e : currentBills())
            if (e.businessDate >= start && e.businessDate < end) sum += exact(e.total);
        return kevra::readyFuture(sum.toDouble());
    } catch (const std::exception &e) {
        debugFailure("Error in calculateSalesForDate: ", e);
        return kevra::readyFuture(0.0);
    }
}

kevra::Map ReportsDB::saveCurrentMonthReport() {
    try {
        const QDateTime b = StoreConfigs::getWorkingTime(Clock::now());
        const QDateTime todayStart = b;
        const QDateTime weekStart = midnight(b.date().addDays(-(b.date().dayOfWeek() - 1)));
        const QDateTime monthStart = firstOfMonth(b.date());
        Decimal today, week, month;
        for (const Entry &e : currentBills()) {
            const Decimal t = exact(e.total);
            if (e.businessDate >= todayStart) today += t;
            if (e.businessDate >= weekStart) week += t;
            if (e.businessDate >= monthStart) month += t;
        }
        // A week that began last month also counts what has been archived since.
        for (const Entry &e : archived(weekStart, monthStart)) week += exact(e.total);
        kevra::Map m;
        m.append(Value("today"), Value(today.toDouble()));
        m.append(Value("this_week"), Value(week.toDouble()));
        m.append(Value("this_month"), Value(month.toDouble()));
        reports_.put("todaySales", m.value("today"));
        reports_.put("thisWeekSales", m.value("this_week"));
        reports_.put("thisMonthSales", m.value("this_month"));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in currentMonthReport: ", e);
        return zeroReport();
    }
}

double ReportsDB::saveLastMonthSales() {
    try {
        const QDateTime b = StoreConfigs::getWorkingTime(Clock::now());
        const QDateTime end = firstOfMonth(b.date());
        const QDateTime start = firstOfMonth(b.date().addMonths(-1));
        Decimal sum;
        for (const Entry &e : currentBills())
            if (e.businessDate >= start && e.businessDate < end) sum += exact(e.total);
        for (const Entry &e : archived(start, end)) sum += exact(e.total);
        const double total = sum.toDouble();
        reports_.put("lastMonthSales", Value(total));
        return total;
    } catch (const std::exception &e) {
        debugFailure("Error in lastMonthSales: ", e);
        return 0.0;
    }
}

kevra::Map ReportsDB::saveLast7DaysSales() {
    try {
        const QDateTime b = StoreConfigs::getWorkingTime(Clock::now());
        const QDateTime monthStart = firstOfMonth(b.date());
        const QDate first = b.date().addDays(-6);
        std::vector<Decimal> sums(7);
        auto add = [&](const Entry &e) {
            const qint64 i = first.daysTo(e.businessDate.date());
            if (i >= 0 && i < 7) sums[static_cast<size_t>(i)] += exact(e.total);
        };
        const QDateTime from = midnight(first);
        const QDateTime to = midnight(b.date().addDays(1));
        for (const Entry &e : currentBills())
            if (e.businessDate >= from && e.businessDate < to) add(e);
        for (const Entry &e : archived(from, std::min(to, monthStart))) add(e);
        kevra::Map m;
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(i);
            m.append(Value(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QChar('0')).arg(d.day(), 2, 10, QChar('0'))),
                     Value(sums[static_cast<size_t>(i)].toDouble()));
        }
        reports_.put("weeklySalesData", Value(m));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in getLast7DaysSales: ", e);
        return kevra::Map();
    }
}

kevra::Map ReportsDB::saveMonthlyWeeklySales() {
    auto zero = [] {
        kevra::Map m;
        m.append(Value("thisMonth"), bucketsValue({0.0, 0.0, 0.0, 0.0}));
        m.append(Value("lastMonth"), bucketsValue({0.0, 0.0, 0.0, 0.0}));
        return m;
    };
    try {
        const QDateTime b = StoreConfigs::getWorkingTime(Clock::now());
        const QDateTime thisStart = firstOfMonth(b.date());
        const QDateTime lastStart = firstOfMonth(b.date().addMonths(-1));
        std::vector<double> thisMonth(4, 0.0), lastMonth(4, 0.0);
        // Plain double additions here, as the chart has always summed them.
        auto add = [&](const Entry &e) {
            const double t = exact(e.total).toDouble();
            if (e.businessDate >= thisStart)
                thisMonth[static_cast<size_t>(bucketOf(e.businessDate))] += t;
            else if (e.businessDate >= lastStart)
                lastMonth[static_cast<size_t>(bucketOf(e.businessDate))] += t;
        };
        for (const Entry &e : currentBills()) add(e);
        for (const Entry &e : archived(lastStart, thisStart)) add(e);
        reports_.put("thisMonthWeeklySales", bucketsValue(thisMonth));
        reports_.put("lastMonthWeeklySales", bucketsValue(lastMonth));
        kevra::Map m;
        m.append(Value("thisMonth"), bucketsValue(thisMonth));
        m.append(Value("lastMonth"), bucketsValue(lastMonth));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in getMonthlyWeeklySales: ", e);
        return zero();
    }
}

std::vector<BillModel> ReportsDB::getRecentBills() {
    std::vector<BillModel> all;
    for (const Entry &e : currentBills()) all.push_back(*e.bill);
    std::stable_sort(all.begin(), all.end(), [](const BillModel &a, const BillModel &b) { return a.createdAt > b.createdAt; });
    if (all.size() > 10) all.resize(10);
    return all;
}

double ReportsDB::cached(const char *key) const {
    const Value v = reports_.get(key);
    return v.isNull() ? 0.0 : record::asDouble(v, key);
}

std::vector<double> ReportsDB::cachedBuckets(const char *key) const {
    const Value v = reports_.get(key);
    if (v.isNull()) return {0.0, 0.0, 0.0, 0.0};
    std::vector<double> out;
    for (const Value &e : record::asList(v, key)) out.push_back(record::asDouble(e, key));
    return out;
}

double ReportsDB::getTodaysSales() const { return cached("todaySales"); }
double ReportsDB::getThisWeekSales() const { return cached("thisWeekSales"); }
double ReportsDB::getThisMonthSales() const { return cached("thisMonthSales"); }
double ReportsDB::getLastMonthSales() const { return cached("lastMonthSales"); }
std::vector<double> ReportsDB::getThisMonthWeeklySales() const { return cachedBuckets("thisMonthWeeklySales"); }
std::vector<double> ReportsDB::getLastMonthWeeklySales() const { return cachedBuckets("lastMonthWeeklySales"); }

kevra::Map ReportsDB::getWeeklySalesData() const {
    const Value v = reports_.get("weeklySalesData");
    if (v.isNull()) return kevra::Map();
    kevra::Map copy;
    for (const auto &e : record::asMap(v, "weeklySalesData")) copy.append(e.first, e.second);
    return copy;
}

} // namespace tillora

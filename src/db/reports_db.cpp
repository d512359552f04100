#include "db/reports_db.h"

#include <QDebug>
#include <QHash>
#include <QThreadPool>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/created_at_reader.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/decoded_cache.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "models/record.h"
#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/decimal.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Week bucket of a day of the month: 1-7, 8-14, 15-21, 22 to the end.
int bucketOf(const QDate &d) { return std::min(3, (d.day() - 1) / 7); }

// The 1st of the current calendar month: the archive holds nothing from then on.
QDate archiveEnd() { return firstOfMonth(Clock::now().date()); }

// Totals pass through their shortest decimal text; one that has none counts as zero.
Decimal exact(double total) { return Decimal::fromDoubleOrZero(total); }

// A bill's id, hashed by its UTF-8 text as stored.
size_t idHash(std::string_view utf8) { return std::hash<std::string_view>()(utf8); }
size_t idHash(const QString &id) {
    const QByteArray utf8 = id.toUtf8();
    return idHash(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The exact sum of totals, each distinct total made exact and added once, times its count: a month
// of bills holds the same totals many times over, and an exact addition costs far more than a count.
class ExactSum {
public:
    void add(double total) { ++counts_[std::bit_cast<uint64_t>(total)]; }
    double toDouble() const {
        Decimal sum;
        for (const auto &[bits, count] : counts_) sum += exact(std::bit_cast<double>(bits)) * Decimal(count);
        return sum.toDouble();
    }

private:
    std::unordered_map<uint64_t, long> counts_; // by the bits, so that each key is one double
};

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

void ReportsDB::keepFailure() {
    if (!failure_) failure_ = readErrorOf(std::current_exception());
}

ReportsDB::ReportsDB(kevra::Box *archive, const ArchivedFigures *figures)
    : archive_(archive), figures_(archive ? nullptr : figures) {}

ReportsDB ReportsDB::current(kevra::Box *archive, const ArchivedFigures *figures) { return ReportsDB(archive, figures); }

ReportsDB ReportsDB::taken(std::shared_ptr<const kevra::DetachedValues> bills, StoreConfigs::WorkingHours hours,
                           const ArchivedFigures *figures, std::shared_ptr<const kevra::DetachedValues> archive) {
    ReportsDB r(nullptr, archive ? nullptr : figures);
    r.taken_ = std::move(bills);
    r.takenArchive_ = std::move(archive);
    r.hours_ = std::move(hours);
    r.keepWrites_ = true;
    return r;
}

void ReportsDB::store(const char *key, const Value &value) {
    if (keepWrites_)
        writes_.emplace_back(QString::fromLatin1(key), value);
    else
        DB::reports().put(key, value);
}

QDate ReportsDB::businessDay(const QDateTime &t) {
    if (!hours_) hours_ = StoreConfigs::workingHours();
    return hours_->dayOf(t);
}

double ReportsDB::billTotal(const BillModel &b) { return b.subtotal() + b.totalTax() - b.totalDiscount(); }

namespace {

// Bills read before, by the stored value they were read from. Only the values the bills box held
// at the last read are kept: the current month, as the overview reads it at every opening.
struct ReadBills {
    std::mutex mutex;
    kevra::DecodedCache<std::shared_ptr<const BillModel>> bills;
};
ReadBills &readBills() {
    static ReadBills cache;
    return cache;
}

} // namespace

const std::vector<std::shared_ptr<const BillModel>> &ReportsDB::decodedBills() {
    if (!currentBills_) {
        const std::vector<Value> values = DB::bills().values();
        std::vector<std::shared_ptr<const BillModel>> bills(values.size());
        ReadBills &cache = readBills();
        std::lock_guard lock(cache.mutex);
        std::vector<size_t> unread;
        for (size_t i = 0; i < values.size(); ++i) {
            if (const auto *known = cache.bills.find(values[i]))
                bills[i] = *known;
            else
                unread.push_back(i);
        }
        // A busy month is ten thousand bills: new ones are read on several threads, and the first
        // that cannot be read fails the whole as it would one at a time.
        kevra::runShares(kevra::sharesFor(unread.size(), 512), unread.size(), [&](unsigned, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) bills[unread[k]] = std::make_shared<const BillModel>(BillDB::readBill(values[unread[k]]));
        });
        cache.bills.keepOnly(values, bills);
        currentBills_ = std::move(bills);
    }
    return *currentBills_;
}

namespace {

// The business days of creation readings whose local hour holds no change of offset, with one
// conversion per hour: a business day turns at a minute (the closing time), and at most once in an
// hour, so an hour whose first and last readings lie on one day lies on it whole; only the hour
// that holds the turn goes by the minute. One per thread.
class BusinessDays {
public:
    explicit BusinessDays(const StoreConfigs::WorkingHours &hours) : hours_(hours) {}

    QDate of(const CreatedAtReader::Reading &r) {
        const int hour = r.time.hour();
        const qint64 hourKey = r.date.toJulianDay() * 24 + hour;
        auto it = wholeHours_.constFind(hourKey);
        if (it == wholeHours_.constEnd()) {
            const QDate first = hours_.dayOf(QDateTime(r.date, QTime(hour, 0)));
            const QDate last = hours_.dayOf(QDateTime(r.date, QTime(hour, 59, 59, 999)));
            it = wholeHours_.insert(hourKey, first == last ? first : QDate());
        }
        if (it->isValid()) return *it;
        const qint64 minuteKey = hourKey * 60 + r.time.minute();
        auto m = minutes_.constFind(minuteKey);
        if (m == minutes_.constEnd())
            m = minutes_.insert(minuteKey, hours_.dayOf(QDateTime(r.date, QTime(hour, r.time.minute()))));
        return *m;
    }

private:
    const StoreConfigs::WorkingHours &hours_;
    QHash<qint64, QDate> wholeHours_; // an invalid date for the hour that holds the turn
    QHash<qint64, QDate> minutes_;
};

} // namespace

void ReportsDB::readTaken() {
    const size_t n = taken_->size();
    std::vector<Entry> entries(n);
    std::vector<qint64> created(n);
    std::vector<size_t> idHashes(n);
    const StoreConfigs::WorkingHours &hours = *hours_;
    // A busy month is a hundred thousand bills, read on as many threads as the process may use;
    // the first that cannot be read fails the whole as it would one at a time.
    kevra::runShares(kevra::sharesFor(n, 512), n, [&](unsigned, size_t begin, size_t end) {
        CreatedAtReader createdAt;
        BusinessDays days(hours);
        BillModel amounts;
        for (size_t i = begin; i < end; ++i) {
            const Value stored = taken_->value(i);
            if (const auto read = BillDB::readAmounts(stored, createdAt, amounts)) {
                entries[i] = {days.of(read->created), billTotal(amounts), nullptr};
                created[i] = read->created.ms;
                idHashes[i] = idHash(read->id);
            } else {
                const BillModel bill = BillDB::readBill(stored);
                entries[i] = {hours.dayOf(bill.createdAt), billTotal(bill), nullptr};
                created[i] = bill.createdAt.toMSecsSinceEpoch();
                idHashes[i] = idHash(bill.id);
            }
        }
    });
    currentEntries_ = std::move(entries);
    currentIdHashes_ = std::move(idHashes);
    takenCreatedMs_ = std::move(created);
}

const std::vector<ReportsDB::Entry> &ReportsDB::currentBills() {
    if (!entriesReady_) {
        if (taken_) {
            readTaken();
        } else {
            const std::vector<std::shared_ptr<const BillModel>> &bills = decodedBills();
            std::vector<Entry> entries;
            entries.reserve(bills.size());
            for (const auto &b : bills) entries.push_back({businessDay(b->createdAt), billTotal(*b), b.get()});
            currentEntries_ = std::move(entries);
        }
        entriesReady_ = true;
    }
    return currentEntries_;
}

BillModel ReportsDB::currentBill(size_t i) {
    const Entry &e = currentBills()[i];
    return e.bill ? *e.bill : BillDB::readBill(taken_->value(i));
}

template <typename Archived>
std::unordered_set<QString> ReportsDB::heldInBoth(const std::vector<Archived> &archived) {
    // Matched by the hashes of the ids, each match then on the ids themselves, so no id of this
    // month's bills is made unless it may be one of them.
    const std::vector<Entry> &current = currentBills();
    if (currentIdHashes_.size() != current.size()) {
        currentIdHashes_.clear();
        for (const Entry &e : current) currentIdHashes_.push_back(idHash(e.bill->id));
    }
    std::unordered_set<size_t> hashes;
    for (const Archived &a : archived) hashes.insert(idHash(a.id));
    std::unordered_set<QString> ids, both;
    for (size_t i = 0; i < currentIdHashes_.size(); ++i)
        if (hashes.count(currentIdHashes_[i])) ids.insert(currentBill(i).id);
    if (!ids.empty())
        for (const Archived &a : archived)
            if (ids.count(a.id)) both.insert(a.id);
    return both;
}

std::vector<ReportsDB::Entry> ReportsDB::archived(const QDate &from, const std::optional<QDate> &to) {
    if (!archive_ && !takenArchive_ && !figures_) return {};
    // Archived bills were created before the 1st of the month of the last run, so their business
    // dates lie before the 1st of this calendar month. On the early hours of the 1st that is still
    // "today" of a shop that closes after midnight.
    const QDate end = to ? std::min(*to, archiveEnd()) : archiveEnd();
    if (from >= end) return {};
    if (!archivedFrom_ || from < *archivedFrom_ || end > *archivedTo_) {
        // One read serves every figure of the overview: at least last month is taken.
        const QDate scanFrom = std::min(from, firstOfMonth(end.addMonths(-1)));
        currentBills(); // read first: bills that cannot be read fail the figure as they would alone
        // A business date is the calendar day of creation or the day before, so only bills created
        // on the days [scanFrom, end] need decoding; the stored text sorts like the date.
        const std::string lo = scanFrom.toString(Qt::ISODate).toStdString();
        const std::string hi = end.toString(Qt::ISODate).toStdString();
        archivedFrom_.reset();
        archivedEntries_.clear();
        archivedBills_.clear();
        if (archive_ || takenArchive_) {
            const auto maybeInRange = [&](const std::optional<Value> &created) {
                const auto day = storedCalendarDay(created);
                return !day || (*day >= lo && *day <= hi);
            };
            std::vector<BillModel> bills;
            const std::vector<Value> stored = archive_ ? archive_->valuesWhere("createdAt", maybeInRange)
                                                       : takenArchive_->valuesWhere("createdAt", maybeInRange);
            for (const Value &v : stored) bills.push_back(BillDB::readBill(v));
            const std::unordered_set<QString> held = heldInBoth(bills);
            for (BillModel &b : bills)
                if (!held.count(b.id)) archivedBills_.push_back(std::move(b));
            for (const BillModel &b : archivedBills_) {
                const QDate d = businessDay(b.createdAt);
                if (d >= scanFrom && d < end) archivedEntries_.push_back({d, billTotal(b), &b});
            }
        } else {
            // The month figures hold no bills, only what the sums need.
            const std::vector<ArchivedSale> sales = figures_->salesOfMonths(scanFrom, end);
            const std::unordered_set<QString> held = heldInBoth(sales);
            for (const ArchivedSale &s : sales) {
                if (held.count(s.id)) continue;
                const QDate d = businessDay(s.createdAt);
                if (d >= scanFrom && d < end) archivedEntries_.push_back({d, s.total, nullptr});
            }
        }
        archivedFrom_ = scanFrom;
        archivedTo_ = end;
    }
    std::vector<Entry> out;
    for (const Entry &e : archivedEntries_)
        if (e.businessDate >= from && e.businessDate < end) out.push_back(e);
    return out;
}

ReadResult<std::vector<BillModel>> ReportsDB::getBillsForDate(const QDateTime &date) {
    try {
        const QDate day = date.toLocalTime().date();
        const QDate start = day;
        const QDate end = day.addDays(1);
        std::vector<BillModel> out;
        const std::vector<Entry> &current = currentBills();
        for (size_t i = 0; i < current.size(); ++i)
            if (current[i].businessDate >= start && current[i].businessDate < end) out.push_back(currentBill(i));
        for (const Entry &e : archived(start, end))
            if (e.bill) out.push_back(*e.bill);
        sortNewestFirst(out);
        return {std::move(out), {}};
    } catch (const std::exception &e) {
        debugFailure("Error in getBillsForDate: ", e);
        return {std::nullopt, readErrorOf(std::current_exception())};
    }
}

QFuture<double> ReportsDB::calculateSalesForDate(const QDateTime &date) {
    // A day's total that cannot be read is a failure for the screen to tell, never a total of 0.
    auto logged = [](QFuture<double> f) {
        return f.onFailed([](const std::exception &e) -> double {
            debugFailure("Error in calculateSalesForDate: ", e);
            throw ReadFailure(readErrorOf(std::current_exception()));
        });
    };
    try {
        const QDate monthStart = firstOfMonth(businessDay(Clock::now()));
        if (date.toLocalTime().date() < monthStart) return logged(SalesArchiver::getOlderSalesForDate(date));
        const QDate day = date.toLocalTime().date();
        if (!taken_ && !entriesReady_) {
            // A busy month is read on a worker, over the values taken here; the answer comes back
            // on the UI thread.
            kevra::Completion<double> done;
            done.follow(logged(runOnWorker(*QThreadPool::globalInstance(), [bills = DB::bills().detachedValues(), hours = *hours_, day] {
                return ReportsDB::taken(bills, hours, nullptr).totalOfDay(day);
            })));
            return done.future();
        }
        return kevra::readyFuture(totalOfDay(day));
    } catch (const std::exception &e) {
        debugFailure("Error in calculateSalesForDate: ", e);
        return kevra::failedFuture<double>(ReadFailure(readErrorOf(std::current_exception())));
    }
}

double ReportsDB::totalOfDay(const QDate &day) {
    ExactSum sum;
    for (const Entry &e : currentBills())
        if (e.businessDate == day) sum.add(e.total);
    return sum.toDouble();
}

kevra::Map ReportsDB::saveCurrentMonthReport() {
    try {
        const QDate b = businessDay(Clock::now());
        const QDate todayStart = b;
        const QDate weekStart = b.addDays(-(b.dayOfWeek() - 1));
        const QDate monthStart = firstOfMonth(b);
        ExactSum today, week, month;
        auto add = [&](const Entry &e) {
            if (e.businessDate >= todayStart) today.add(e.total);
            if (e.businessDate >= weekStart) week.add(e.total);
            if (e.businessDate >= monthStart) month.add(e.total);
        };
        for (const Entry &e : currentBills()) add(e);
        for (const Entry &e : archived(std::min(weekStart, monthStart))) add(e);
        kevra::Map m;
        m.append(Value("today"), Value(today.toDouble()));
        m.append(Value("this_week"), Value(week.toDouble()));
        m.append(Value("this_month"), Value(month.toDouble()));
        store("todaySales", m.value("today"));
        store("thisWeekSales", m.value("this_week"));
        store("thisMonthSales", m.value("this_month"));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in currentMonthReport: ", e);
        keepFailure();
        return zeroReport();
    }
}

double ReportsDB::saveLastMonthSales() {
    try {
        const QDate b = businessDay(Clock::now());
        const QDate end = firstOfMonth(b);
        const QDate start = firstOfMonth(b.addMonths(-1));
        ExactSum sum;
        for (const Entry &e : currentBills())
            if (e.businessDate >= start && e.businessDate < end) sum.add(e.total);
        for (const Entry &e : archived(start, end)) sum.add(e.total);
        const double total = sum.toDouble();
        store("lastMonthSales", Value(total));
        return total;
    } catch (const std::exception &e) {
        debugFailure("Error in lastMonthSales: ", e);
        keepFailure();
        return 0.0;
    }
}

kevra::Map ReportsDB::saveLast7DaysSales() {
    try {
        const QDate b = businessDay(Clock::now());
        const QDate first = b.addDays(-6);
        std::vector<ExactSum> sums(7);
        auto add = [&](const Entry &e) {
            const qint64 i = first.daysTo(e.businessDate);
            if (i >= 0 && i < 7) sums[static_cast<size_t>(i)].add(e.total);
        };
        const QDate from = first;
        const QDate to = b.addDays(1);
        for (const Entry &e : currentBills())
            if (e.businessDate >= from && e.businessDate < to) add(e);
        for (const Entry &e : archived(from, to)) add(e);
        kevra::Map m;
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(i);
            m.append(Value(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QChar('0')).arg(d.day(), 2, 10, QChar('0'))),
                     Value(sums[static_cast<size_t>(i)].toDouble()));
        }
        store("weeklySalesData", Value(m));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in getLast7DaysSales: ", e);
        keepFailure();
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
        const QDate b = businessDay(Clock::now());
        const QDate thisStart = firstOfMonth(b);
        const QDate lastStart = firstOfMonth(b.addMonths(-1));
        std::vector<double> thisMonth(4, 0.0), lastMonth(4, 0.0);
        // Plain double additions here, as the chart has always summed them.
        auto add = [&](const Entry &e) {
            // A total through its shortest decimal text and back is the same double.
            const double t = std::isfinite(e.total) ? e.total : 0.0;
            if (e.businessDate >= thisStart)
                thisMonth[static_cast<size_t>(bucketOf(e.businessDate))] += t;
            else if (e.businessDate >= lastStart)
                lastMonth[static_cast<size_t>(bucketOf(e.businessDate))] += t;
        };
        for (const Entry &e : currentBills()) add(e);
        for (const Entry &e : archived(lastStart)) add(e);
        store("thisMonthWeeklySales", bucketsValue(thisMonth));
        store("lastMonthWeeklySales", bucketsValue(lastMonth));
        kevra::Map m;
        m.append(Value("thisMonth"), bucketsValue(thisMonth));
        m.append(Value("lastMonth"), bucketsValue(lastMonth));
        return m;
    } catch (const std::exception &e) {
        debugFailure("Error in getMonthlyWeeklySales: ", e);
        keepFailure();
        return zero();
    }
}

ReadResult<std::vector<BillModel>> ReportsDB::getRecentBills() {
    return readOrError([this] {
        constexpr size_t kRecent = 10;
        std::vector<BillModel> recent;
        if (taken_) {
            // Only the newest are read whole. Newest first; of bills created at the same moment, the
            // earlier in the box first.
            const size_t n = currentBills().size();
            const std::vector<qint64> &at = takenCreatedMs_;
            std::vector<size_t> order(n);
            std::iota(order.begin(), order.end(), size_t(0));
            const size_t count = std::min(kRecent, n);
            std::partial_sort(order.begin(), order.begin() + ptrdiff_t(count), order.end(),
                              [&at](size_t a, size_t b) { return at[a] != at[b] ? at[a] > at[b] : a < b; });
            for (size_t i = 0; i < count; ++i) recent.push_back(currentBill(order[i]));
            return recent;
        }
        // Needs no business dates, so store hours that do not parse do not fail it.
        const std::vector<std::shared_ptr<const BillModel>> &bills = decodedBills();
        std::vector<const BillModel *> order;
        order.reserve(bills.size());
        for (const auto &b : bills) order.push_back(b.get());
        // Newest first; of bills created at the same moment, the earlier in the box first.
        const std::vector<size_t> newest = newestFirstOrder(order);
        for (size_t i = 0; i < newest.size() && i < kRecent; ++i) recent.push_back(*order[newest[i]]);
        return recent;
    });
}

double ReportsDB::cached(const char *key) const {
    return readOrThrow({}, [key] {
        const Value v = DB::reports().get(key);
        return v.isNull() ? 0.0 : record::asDouble(v, key);
    });
}

std::vector<double> ReportsDB::cachedBuckets(const char *key) const {
    return readOrThrow({}, [key] {
        const Value v = DB::reports().get(key);
        if (v.isNull()) return std::vector<double>{0.0, 0.0, 0.0, 0.0};
        std::vector<double> out;
        for (const Value &e : record::asList(v, key)) out.push_back(record::asDouble(e, key));
        return out;
    });
}

double ReportsDB::getTodaysSales() const { return cached("todaySales"); }
double ReportsDB::getThisWeekSales() const { return cached("thisWeekSales"); }
double ReportsDB::getThisMonthSales() const { return cached("thisMonthSales"); }
double ReportsDB::getLastMonthSales() const { return cached("lastMonthSales"); }
std::vector<double> ReportsDB::getThisMonthWeeklySales() const { return cachedBuckets("thisMonthWeeklySales"); }
std::vector<double> ReportsDB::getLastMonthWeeklySales() const { return cachedBuckets("lastMonthWeeklySales"); }

kevra::Map ReportsDB::getWeeklySalesData() const {
    return readOrThrow({}, [] {
        const Value v = DB::reports().get("weeklySalesData");
        if (v.isNull()) return kevra::Map();
        kevra::Map copy;
        for (const auto &e : record::asMap(v, "weeklySalesData")) copy.append(e.first, e.second);
        return copy;
    });
}

} // namespace tillora

#include "db/created_at_reader.h"

#include <string_view>

#include <QDateTime>

#include "db/bill_db.h"

namespace tillora {

namespace {

// "2025-03-07T09:05:02.041", perhaps with three more digits: the form the bills are stored in.
struct Text {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
};

std::optional<Text> storedText(std::string_view t) {
    if (t.size() != 23 && t.size() != 26) return std::nullopt;
    for (size_t i = 0; i < t.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : 0;
        if (want ? t[i] != want : (t[i] < '0' || t[i] > '9')) return std::nullopt;
    }
    const auto num = [t](size_t from, size_t count) {
        int v = 0;
        for (size_t i = from; i < from + count; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    Text r;
    r.date = QDate(num(0, 4), num(5, 2), num(8, 2));
    r.hour = num(11, 2);
    r.minute = num(14, 2);
    r.second = num(17, 2);
    r.ms = num(20, 3);
    if (!r.date.isValid() || r.hour > 23 || r.minute > 59 || r.second > 59) return std::nullopt;
    return r;
}

} // namespace

std::optional<qint64> CreatedAtReader::hourStart(const QDate &date, int hour, qint64 hourKey) {
    auto it = hourStarts_.constFind(hourKey);
    if (it == hourStarts_.constEnd()) {
        // The hour converts as one piece when its first and last milliseconds lie an hour apart;
        // otherwise an offset changes inside it.
        const QDateTime first(date, QTime(hour, 0));
        const QDateTime last(date, QTime(hour, 59, 59, 999));
        std::optional<qint64> start;
        if (first.isValid() && last.isValid() && last.toMSecsSinceEpoch() - first.toMSecsSinceEpoch() == 3599999)
            start = first.toMSecsSinceEpoch();
        it = hourStarts_.insert(hourKey, start);
    }
    return *it;
}

std::optional<CreatedAtReader::Reading> CreatedAtReader::wholeHourReading(const kevra::Value &createdAtText) {
    if (!createdAtText.isString()) return std::nullopt;
    const std::optional<Text> r = storedText(createdAtText.utf8());
    if (!r) return std::nullopt;
    const qint64 hourKey = r->date.toJulianDay() * 24 + r->hour;
    // Bills lie in the box much as they were made, so most are of the hour of the one before.
    if (hourKey != lastHour_) {
        lastHour_ = hourKey;
        lastStart_ = hourStart(r->date, r->hour, hourKey);
    }
    if (!lastStart_) return std::nullopt;
    return Reading{r->date, QTime(r->hour, r->minute, r->second, r->ms),
                   *lastStart_ + (r->minute * 60 + r->second) * 1000 + r->ms};
}

qint64 CreatedAtReader::operator()(const kevra::Value &stored) {
    if (stored.isMap())
        if (const kevra::Value *created = stored.toMap().find("createdAt"))
            if (const std::optional<Reading> r = wholeHourReading(*created)) return r->ms;
    return BillDB::createdAtMsOf(stored);
}

qint64 CreatedAtReader::operator()(const kevra::DetachedValues &taken, size_t i) {
    if (const std::optional<kevra::Value> created = taken.field(i, "createdAt"))
        if (const std::optional<Reading> r = wholeHourReading(*created)) return r->ms;
    return BillDB::createdAtMsOf(taken.value(i));
}

} // namespace tillora

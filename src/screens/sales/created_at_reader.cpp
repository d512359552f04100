/*
 * Turns a stored bill's createdAt text into ms since the epoch, caching each local hour's starting
 * instant so that only the first reading of an hour pays for a time-zone conversion. storedReading
 * checks the fixed layout position by position and splits it into date, hour and ms within the
 * hour. operator() adds those ms to the cached start. Text that does not parse, and any hour the
 * cache marks as holding an offset change, go to BillDB::createdAtMsOf instead.
 */
#include "screens/sales/created_at_reader.h"

#include <string_view>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "db/bill_db.h"

namespace tillora {

namespace {

// "2025-03-07T09:05:02.041", perhaps with three more digits: the form the bills are stored in.
struct Reading {
    QDate date;
    int hour = 0;
    qint64 msInHour = 0;
};

std::optional<Reading> storedReading(std::string_view t) {
    // Twenty-three characters carry milliseconds; 26 allow three more digits, which are checked to
    // be digits but not read.
    if (t.size() != 23 && t.size() != 26) return std::nullopt;
    for (size_t i = 0; i < t.size(); ++i) {
        // Separators must sit at 4 and 7 ('-'), 10 ('T'), 13 and 16 (':') and 19 ('.'); every
        // other position must be a digit.
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : 0;
        if (want ? t[i] != want : (t[i] < '0' || t[i] > '9')) return std::nullopt;
    }
    const auto num = [t](size_t from, size_t count) {
        int v = 0;
        for (size_t i = from; i < from + count; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    Reading r;
    r.date = QDate(num(0, 4), num(5, 2), num(8, 2));
    r.hour = num(11, 2);
    const int minute = num(14, 2), second = num(17, 2);
    // QDate rejects impossible days such as April 31, so such a value falls back to BillDB.
    if (!r.date.isValid() || r.hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // For 09:05:02.041 this is (5 * 60 + 2) * 1000 + 41 = 302041.
    r.msInHour = (minute * 60 + second) * 1000 + num(20, 3);
    return r;
}

} // namespace

qint64 CreatedAtReader::operator()(const kevra::Value &stored) {
    if (stored.isMap()) {
        const kevra::Value *created = stored.toMap().find("createdAt");
        std::optional<Reading> r;
        if (created && created->isString()) r = storedReading(created->utf8());
        if (r) {
            // The key is unique per local clock hour: consecutive days differ by 24.
            const qint64 hourKey = r->date.toJulianDay() * 24 + r->hour;
            auto it = hourStarts_.constFind(hourKey);
            if (it == hourStarts_.constEnd()) {
                // The hour converts as one piece when its first and last milliseconds lie an hour
                // apart; otherwise an offset changes inside it.
                const QDateTime first(r->date, QTime(r->hour, 0));
                const QDateTime last(r->date, QTime(r->hour, 59, 59, 999));
                std::optional<qint64> start;
                // 3599999 ms is 59:59.999 after the hour's start. A different span, or an invalid
                // local time, means the offset changes inside the hour, so the hour is cached as
                // none.
                if (first.isValid() && last.isValid() && last.toMSecsSinceEpoch() - first.toMSecsSinceEpoch() == 3599999)
                    start = first.toMSecsSinceEpoch();
                it = hourStarts_.insert(hourKey, start);
            }
            // A cached none skips the fast path, and every reading in that hour is converted by
            // BillDB.
            if (*it) return **it + r->msInHour;
        }
    }
    return BillDB::createdAtMsOf(stored);
}

} // namespace tillora

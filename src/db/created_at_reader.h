#pragma once

#include <optional>

#include <QDate>
#include <QHash>
#include <QTime>
#include <QtGlobal>

#include "kevra/box/box.h"
#include "kevra/value.h"

namespace tillora {

// A stored bill's createdAt in ms since the epoch, as BillDB::createdAtMsOf gives it, with one
// time-zone conversion per local clock hour instead of one per bill: each conversion takes the C
// library's time-zone lock, on which the threads sorting a month of bills would otherwise queue.
// One per thread.
class CreatedAtReader {
public:
    qint64 operator()(const kevra::Value &stored);
    // The same of the i-th value taken, of which only the createdAt entry is decoded unless it is
    // not a text in the stored form.
    qint64 operator()(const kevra::DetachedValues &taken, size_t i);

    // A stored bill's createdAt text in the form bills are stored in, in a local hour that holds
    // no change of offset: the clock reading is then the local time that reading the bill gives
    // (its createdAt, valid), and ms its instant.
    struct Reading {
        QDate date;
        QTime time;
        qint64 ms = 0;
    };
    // None for any other value, which only a read of the whole bill can tell.
    std::optional<Reading> wholeHourReading(const kevra::Value &createdAtText);

private:
    // The instant the first millisecond of the local hour names; none when the hour holds a change
    // of offset, whose readings are converted one by one.
    std::optional<qint64> hourStart(const QDate &date, int hour, qint64 hourKey);

    // Local hour (Julian day * 24 + hour) -> its hourStart.
    QHash<qint64, std::optional<qint64>> hourStarts_;
    std::optional<qint64> lastHour_, lastStart_; // the hour of the reading before, and its start
};

} // namespace tillora

#pragma once

#include <optional>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "kevra/value.h"

namespace tillora {

// The date-time text of stored records: local time as "2025-03-07T09:05:02.041", with three more
// digits of microseconds only when those are not zero, and no zone designator.
// microsecond is the part below the millisecond (0 to 999) that QDateTime cannot hold itself.
// Throws std::out_of_range for an invalid time or a microsecond outside 0 to 999.
QString dateTimeToText(const QDateTime &time, int microsecond = 0);

struct ParsedDateTime {
    QDateTime time;      // local time, or UTC when the text carries a zone designator
    int microsecond = 0; // 0 to 999, below the millisecond of time
};

// Reads ISO-8601 date-time text: what dateTimeToText writes, and also a date alone, "-" and ":"
// left out, " " for "T", "," for ".", a fraction of any length (cut after six digits), and a zone
// "Z" or "+hh:mm", "-hhmm", "+hh" (then the result is UTC). Throws FormatError for anything else,
// including fields out of range.
ParsedDateTime parseDateTimeText(const QString &text);

// parseDateTimeText without the microseconds.
QDateTime dateTimeFromText(const QString &text);

// The calendar day of a stored creation time, read from its bytes without decoding: "2025-03-07",
// or none when the value is not a text that starts with one (such a value is decoded and judged by
// its full time, and fails there if it is broken). The view points into the stored value.
std::optional<std::string_view> storedCalendarDay(const std::optional<kevra::Value> &created);

} // namespace tillora

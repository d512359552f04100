#include "utils/date_text.h"

#include <optional>
#include <stdexcept>

#include <QRegularExpression>
#include <QTimeZone>

#include "utils/format_error.h"

namespace tillora {

namespace {

QString pad(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return pad(year, 4);
    // Outside four digits ISO-8601 wants a sign and six digits.
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(qAbs(qint64(year)), 6);
}

[[noreturn]] void invalid(const QString &text)
{
    throw FormatError(QStringLiteral("Invalid date format: \"%1\"").arg(text));
}

// A local clock reading. One that falls in a spring-forward gap names the instant the same reading
// gives just after the change (02:30 in a gap from 02:00 to 03:00 reads as 03:30), as the common date
// libraries read it: such text comes from another zone or from a tool, and must not fail a record.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    QDateTime local(date, time);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    const QDateTime asUtc(date, time, Qt::UTC);
    // The offset in force before the change; a day earlier lies before any one gap.
    const int before = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
    return asUtc.addSecs(-before).toLocalTime();
}

} // namespace

QString dateTimeToText(const QDateTime &time, int microsecond)
{
    if (!time.isValid())
        throw std::out_of_range("dateTimeToText: invalid date-time");
    if (microsecond < 0 || microsecond > 999)
        throw std::out_of_range("dateTimeToText: microsecond outside 0 to 999");
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    QString text = yearText(d.year()) + '-' + pad(d.month(), 2) + '-' + pad(d.day(), 2) + 'T'
                   + pad(t.hour(), 2) + ':' + pad(t.minute(), 2) + ':' + pad(t.second(), 2) + '.'
                   + pad(t.msec(), 3);
    if (microsecond != 0)
        text += pad(microsecond, 3);
    return text;
}

namespace {

// What dateTimeToText writes for years 0 to 9999 ("2025-03-07T09:05:02.041", perhaps with three
// more digits), read without the general pattern; none for any other text.
std::optional<ParsedDateTime> parseStoredForm(const QString &text)
{
    const qsizetype n = text.size();
    if (n != 23 && n != 26)
        return std::nullopt;
    const QChar *c = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19;
        if (separator) {
            const char16_t want = i == 10 ? u'T' : i == 19 ? u'.' : (i < 10 ? u'-' : u':');
            if (u != want)
                return std::nullopt;
        } else if (u < u'0' || u > u'9') {
            return std::nullopt;
        }
    }
    auto num = [c](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (c[i].unicode() - u'0');
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    ParsedDateTime result;
    result.time = localDateTime(date, QTime(hour, minute, second, num(20, 3)));
    result.microsecond = n == 26 ? num(23, 3) : 0;
    if (!result.time.isValid())
        return std::nullopt;
    return result;
}

} // namespace

ParsedDateTime parseDateTimeText(const QString &text)
{
    // Stored records carry one form; it is read directly, everything else by the pattern.
    if (std::optional<ParsedDateTime> stored = parseStoredForm(text))
        return *stored;
    // Date, then an optional time, and a zone only after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9]))"
        R"((?:[ T]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?)"
        R"(( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        invalid(text);

    auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    // QDate has no year 0, so that year is refused with the other invalid dates.
    const QDate date(m.captured(1).toInt(), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        invalid(text);

    int micros = 0; // microseconds of the second, from the first six fraction digits
    const QString fraction = m.captured(7);
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);

    const QTime time(hour, minute, second, micros / 1000);
    ParsedDateTime result;
    result.microsecond = micros % 1000;
    if (m.captured(8).isEmpty()) {
        result.time = localDateTime(date, time);
    } else {
        int offsetSeconds = 0;
        if (!m.captured(9).isEmpty()) {
            const int offsetHours = number(10), offsetMinutes = number(11);
            if (offsetHours > 23 || offsetMinutes > 59)
                invalid(text);
            offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
            if (m.captured(9) == QLatin1String("-"))
                offsetSeconds = -offsetSeconds;
        }
        result.time = QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
    }
    if (!result.time.isValid())
        invalid(text);
    return result;
}

QDateTime dateTimeFromText(const QString &text)
{
    return parseDateTimeText(text).time;
}

std::optional<std::string_view> storedCalendarDay(const std::optional<kevra::Value> &created) {
    if (!created || !created->isString()) return std::nullopt;
    const std::string_view text = created->utf8();
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    return text.substr(0, 10);
}

} // namespace tillora

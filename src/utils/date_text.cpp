#include "utils/date_text.h"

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

ParsedDateTime parseDateTimeText(const QString &text)
{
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
        result.time = QDateTime(date, time);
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

} // namespace tillora

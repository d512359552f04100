/*
 * Turns dates and numbers into the text screens show. formatDateTime zero-pads each part of the
 * local date and time. formatNumberToFixed sorts a double, integer, text or QVariant into a whole
 * FixedNumber or a double rounded to two decimals. plainNumberText writes a double's shortest
 * digits without an exponent. Each of them checks isShownAsFigure, so a value that fails it yields
 * outOfRangeMark() or an unchanged double.
 */
#include "utils/formatting.h"

#include <cmath>

#include "utils/number_text.h"

namespace tillora {

namespace {

QString pad(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

FixedNumber wholeNumber(qint64 value)
{
    return FixedNumber{true, value, 0.0};
}

} // namespace

QString formatDateTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // For 9:05 on 7 March 2025 this builds "2025-03-07 - 09:05"; seconds are dropped.
    return pad(local.date().year(), 4) + '-' + pad(local.date().month(), 2) + '-' + pad(local.date().day(), 2)
           + QStringLiteral(" - ") + pad(local.time().hour(), 2) + ':' + pad(local.time().minute(), 2);
}

QString FixedNumber::toString() const
{
    if (isInt)
        return isShownAsFigure(double(i)) ? QString::number(i) : outOfRangeMark();
    return isShownAsFigure(d) ? shortestText(d) : outOfRangeMark();
}

FixedNumber formatNumberToFixed(double value)
{
    if (!isShownAsFigure(value))
        return FixedNumber{false, 0, value};
    // Here value is at most 1e15 in size, so the cast to qint64 cannot overflow.
    if (value == std::trunc(value))
        return wholeNumber(qint64(value));
    // 12.999 rounds to 13 but stays a double (isInt false), which is why toString shows "13.0".
    return FixedNumber{false, 0, roundToFixed(value, 2)};
}

FixedNumber formatNumberToFixed(qint64 value)
{
    return wholeNumber(value);
}

QString plainNumberText(double value)
{
    if (!isShownAsFigure(value))
        return outOfRangeMark();
    // Zero is passed as 0.0, so -0 prints as "0.0" without its sign.
    if (value == 0 || std::fabs(value) >= 1e-6)
        return shortestText(value == 0 ? 0.0 : value);
    // Below 1e-6 shortestText writes an exponent: "0." and the digits behind their leading zeros.
    const ShortestDigits s = shortestDigits(value);
    const QString digits = QString::number(s.digits);
    // Worked example: 1.5e-7 has digits 15 and exponent -8, so 8 - 2 = 6 zeros precede "15",
    // giving "0.00000015".
    const QString fraction = QString(int(-s.exponent - digits.size()), QLatin1Char('0')) + digits;
    return (s.negative ? QStringLiteral("-0.") : QStringLiteral("0.")) + fraction;
}

FixedNumber formatNumberToFixed(const QString &text)
{
    return formatNumberToFixed(parseDouble(text).value_or(0.0));
}

FixedNumber formatNumberToFixed(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumberToFixed(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return formatNumberToFixed(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Through the double, as the text of a large unsigned number would be read.
        return formatNumberToFixed(value.toDouble());
    case QMetaType::QString:
        return formatNumberToFixed(value.toString());
    default:
        return wholeNumber(0);
    }
}

QString subString(const QString &text)
{
    // The size counts UTF-16 units, so a 26-unit text becomes 25 units plus "...", 28 in all.
    return text.size() > 25 ? text.left(25) + QStringLiteral("...") : text;
}

QString padNumber(qint64 n)
{
    return QString::number(n).rightJustified(5, QLatin1Char('0'));
}

} // namespace tillora

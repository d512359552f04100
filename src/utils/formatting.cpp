#include "utils/formatting.h"

#include <cmath>
#include <limits>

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
    return pad(local.date().year(), 4) + '-' + pad(local.date().month(), 2) + '-' + pad(local.date().day(), 2)
           + QStringLiteral(" - ") + pad(local.time().hour(), 2) + ':' + pad(local.time().minute(), 2);
}

QString FixedNumber::toString() const
{
    return isInt ? QString::number(i) : shortestText(d);
}

FixedNumber formatNumberToFixed(double value)
{
    if (std::isfinite(value) && value == std::trunc(value)) {
        // 2^63 is the first double past the range; it and everything above saturate.
        constexpr double limit = 9223372036854775808.0;
        if (value >= limit)
            return wholeNumber(std::numeric_limits<qint64>::max());
        if (value < -limit)
            return wholeNumber(std::numeric_limits<qint64>::min());
        return wholeNumber(qint64(value));
    }
    if (!std::isfinite(value))
        return FixedNumber{false, 0, value};
    return FixedNumber{false, 0, roundToFixed(value, 2)};
}

FixedNumber formatNumberToFixed(qint64 value)
{
    return wholeNumber(value);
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
    return text.size() > 25 ? text.left(25) + QStringLiteral("...") : text;
}

QString padNumber(qint64 n)
{
    return QString::number(n).rightJustified(5, QLatin1Char('0'));
}

} // namespace tillora

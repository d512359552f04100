/*
 * Applies the typed-number policy to text and stored values. The builders fill a NumberField with
 * a range, a whole-number flag and a decimals limit. readNumber runs its checks in a fixed order
 * and returns the first refusal or the value: the out-of-range mark, non-finite words, commas,
 * decimal syntax, conversion, range, wholeness, then decimals. readStored puts a stored double
 * through the range and wholeness checks alone. limitText writes limits with grouped digits for
 * the messages.
 */
#include "utils/number_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <QLocale>

#include <double-conversion/double-conversion.h>

#include "utils/number_text.h"

namespace tillora {

namespace {

namespace dc = double_conversion;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Sign, digits with at most one point (at least one digit), and an optional exponent with digits.
bool isDecimalSyntax(QStringView t) {
    // A lone sign, a lone point or "e5" has no mantissa digit and fails the digits check; "1e" and
    // "1e+" fail the exponent check.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (isDigit(t[i])) ++digits;
        else if (t[i] == u'.' && !point) point = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
        const qsizetype start = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        if (i == start) return false;
    }
    // Anything left after the number, such as the second point of "1.2.3" or a trailing letter,
    // keeps i short of the end.
    return i == t.size();
}

// The decimals a syntactically valid text writes: digits after the point less trailing zeros, less
// the exponent ("1.50" has 1, "1e-3" has 3, "1.25e1" has 1).
int decimalsOf(QStringView t) {
    // indexOf gives -1 for a letter that is absent, so the larger result is the exponent's
    // position, or -1 when there is none.
    const qsizetype e = std::max(t.indexOf(u'e'), t.indexOf(u'E'));
    const QStringView mantissa = e < 0 ? t : t.left(e);
    const qsizetype point = mantissa.indexOf(u'.');
    qsizetype end = mantissa.size();
    if (point >= 0)
        while (end > point + 1 && mantissa[end - 1] == u'0') --end;
    // A zero is a zero however it is written ("0e-5").
    if (std::none_of(mantissa.begin(), mantissa.end(), [](QChar c) { return c >= u'1' && c <= u'9'; })) return 0;
    // Worked example: "47.55e-1" has 2 fraction digits and exponent -1, so 2 - (-1) = 3 decimals,
    // which is how 4.755 is written.
    const qsizetype fraction = point < 0 ? 0 : end - point - 1;
    // An exponent past an int's reach moves the point beyond any limit either way.
    bool ok = false;
    const long long exponent = e < 0 ? 0 : t.mid(e + 1).toLongLong(&ok);
    // An exponent too long for a long long makes toLongLong fail: a negative one counts as
    // unlimited decimals, a positive one as none.
    if (e >= 0 && !ok) return t.mid(e + 1).startsWith(u'-') ? std::numeric_limits<int>::max() : 0;
    // A large positive exponent drives the difference below zero, and the clamp makes it 0
    // decimals.
    return int(std::clamp<long long>(fraction - exponent, 0, std::numeric_limits<int>::max()));
}

// "nan", "inf", "infinity" in any case, with an optional sign.
bool isNonFiniteWord(QStringView t) {
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-')) t = t.mid(1);
    return t.compare(u"nan", Qt::CaseInsensitive) == 0 || t.compare(u"inf", Qt::CaseInsensitive) == 0 ||
           t.compare(u"infinity", Qt::CaseInsensitive) == 0;
}

// Every range refusal has kind outOfRange and value 0; only the message differs.
NumberReading refused(QString message) { return {NumberReading::Kind::outOfRange, 0.0, std::move(message)}; }

NumberField rangeField(const QString &name, double lowest, double highest) {
    NumberField f;
    f.name = name;
    f.lowest = lowest;
    f.highest = highest;
    return f;
}

} // namespace

NumberField moneyField(const QString &name) { return rangeField(name, -kMoneyLimit, kMoneyLimit); }

NumberField quantityField(const QString &name) { return rangeField(name, -kQuantityLimit, kQuantityLimit); }

NumberField stockField(const QString &name) {
    NumberField f = rangeField(name, -kQuantityLimit, kQuantityLimit);
    f.whole = true;
    f.notWholeMessage = QStringLiteral("Stock must be a whole number");
    return f;
}

NumberField countField(const QString &name) {
    // A count is a stock field with its own message naming the field.
    NumberField f = stockField(name);
    f.notWholeMessage = name + QStringLiteral(" must be a whole number");
    return f;
}

NumberField taxRateField(const QString &name) { return rangeField(name, 0.0, 100.0); }

NumberField typedMoneyField(const QString &name) { return withDecimals(moneyField(name), 2); }

NumberField withDecimals(NumberField field, int decimals) {
    field.decimals = decimals;
    return field;
}

NumberReading readNumber(const QString &text, const NumberField &field) {
    // The converter is built once. NaN is its value for unreadable text. It is given no words for
    // infinity or NaN, since those texts are refused before it is used.
    static const dc::StringToDoubleConverter converter(dc::StringToDoubleConverter::NO_FLAGS, 0.0, std::nan(""),
                                                       nullptr, nullptr);
    const auto atMost = [&field] {
        return refused(field.name + QStringLiteral(" must be at most ") + limitText(field.highest));
    };
    QStringView trimmed = QStringView(text).trimmed();
    // What a screen shows for a stored value beyond every range, typed or left in a field, stays refused.
    if (trimmed == outOfRangeMark()) return atMost();
    if (isNonFiniteWord(trimmed))
        return {NumberReading::Kind::notFinite, 0.0, field.name + QStringLiteral(" must be a finite number")};
    QString withPoint;
    if (const qsizetype comma = trimmed.indexOf(u','); comma >= 0) {
        // Under de_DE "1,5" becomes "1.5". Under en_US, or with a second comma or any point
        // ("1.000,5"), wrongMark is returned with a message chosen by the locale.
        const bool oneMark = trimmed.count(u',') == 1 && !trimmed.contains(u'.');
        if (!oneMark || !commaIsDecimalMark())
            return {NumberReading::Kind::wrongMark, 0.0,
                    commaIsDecimalMark()
                        ? field.name + QStringLiteral(": write one decimal mark and no digit grouping (1234.5 or 1234,5)")
                        : field.name + QStringLiteral(": use a point for decimals (1.5, not 1,5)")};
        // The copy lives in withPoint so that the view assigned to trimmed stays valid.
        withPoint = trimmed.toString();
        withPoint[comma] = u'.';
        trimmed = withPoint;
    }
    // Only decimal syntax reaches the converter.
    if (!isDecimalSyntax(trimmed)) return {};
    int processed = 0;
    // The text passed isDecimalSyntax, so its UTF-16 units are all ASCII and can be read directly
    // as uint16 characters.
    const double parsed = converter.StringToDouble(reinterpret_cast<const std::uint16_t *>(trimmed.utf16()), int(trimmed.size()), &processed);
    if (processed != trimmed.size() || std::isnan(parsed)) return {};
    // Too long for a double reads as an infinity; its sign says which end it passed.
    const double value = parsed == 0 ? 0.0 : parsed;
    if (value > field.highest) return atMost();
    if (value < field.lowest)
        return refused(field.name + QStringLiteral(" must be at least ") + limitText(field.lowest));
    // Range comes before wholeness, so "1e10" in a stock field is refused as out of range, not as
    // a fraction.
    if (field.whole && value != std::trunc(value)) return {NumberReading::Kind::notWhole, 0.0, field.notWholeMessage};
    // Decimals are counted on the text as typed (with its comma already turned into a point), not
    // on the double: "4.755" gives 3, more than 2.
    if (field.decimals >= 0 && decimalsOf(trimmed) > field.decimals)
        return {NumberReading::Kind::tooManyDecimals, 0.0,
                field.name + QStringLiteral(" must have at most %1 decimals").arg(field.decimals)};
    return {NumberReading::Kind::number, value, {}};
}

bool commaIsDecimalMark() { return QLocale().decimalPoint() == QStringLiteral(","); }

NumberReading readStored(double value, const NumberField &field) {
    // A non-finite value fails first, so NaN never reaches the comparisons.
    if (!std::isfinite(value) || value > field.highest || value < field.lowest ||
        (field.whole && value != std::trunc(value)))
        return refused(field.name + QStringLiteral(" is out of range"));
    return {NumberReading::Kind::number, value == 0 ? 0.0 : value, {}};
}

bool isWholeNumberInRange(qint64 value) { return value >= -qint64(kQuantityLimit) && value <= qint64(kQuantityLimit); }

QString wholeNumberText(qint64 value) {
    return isWholeNumberInRange(value) ? QString::number(value) : outOfRangeMark();
}

bool isMoneyInRange(double value) { return std::isfinite(value) && std::fabs(value) <= kMoneyLimit; }

QString tooLargeMessage(const QString &what) {
    return what + QStringLiteral(" would be too large (the limit is ") + limitText(kMoneyLimit) + QStringLiteral(")");
}

QString limitText(double limit) {
    const bool whole = limit == std::trunc(limit);
    QString digits = toFixed(std::fabs(limit), whole ? 0 : 2);
    const qsizetype point = digits.indexOf(u'.');
    // Commas go in from the right, so earlier positions stay put. Worked example: "1000000000"
    // gets commas at 7, 4 and 1, giving "1,000,000,000"; "5" gets none.
    for (qsizetype i = (point < 0 ? digits.size() : point) - 3; i > 0; i -= 3) digits.insert(i, u',');
    return limit < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace tillora

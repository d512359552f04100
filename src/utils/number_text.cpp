/*
 * Wraps the double-conversion library for number texts. shortestText and shortestDigits give the
 * shortest digits that read back as the same double. toFixed and roundToFixed use a fixed-decimal
 * converter, and parseDouble reads text back. Each converter is a function-local static built on
 * first use. roundToFixed rounds by writing the fixed text and parsing it again, so it rounds
 * exactly as toFixed prints.
 */
#include "utils/number_text.h"

#include <cmath>
#include <stdexcept>

#include <double-conversion/double-conversion.h>

namespace tillora {

namespace dc = double_conversion;

namespace {

const dc::DoubleToStringConverter &shortestConverter()
{
    static const dc::DoubleToStringConverter converter(
        dc::DoubleToStringConverter::EMIT_POSITIVE_EXPONENT_SIGN
            | dc::DoubleToStringConverter::EMIT_TRAILING_DECIMAL_POINT
            | dc::DoubleToStringConverter::EMIT_TRAILING_ZERO_AFTER_POINT,
        "Infinity", "NaN", 'e', -6, 21, 0, 0);
    return converter;
}

const dc::DoubleToStringConverter &fixedConverter()
{
    static const dc::DoubleToStringConverter converter(
        dc::DoubleToStringConverter::NO_FLAGS, "Infinity", "NaN", 'e', 0, 0, 0, 0);
    return converter;
}

} // namespace

QString shortestText(double value)
{
    char buffer[64];
    dc::StringBuilder builder(buffer, sizeof buffer);
    shortestConverter().ToShortest(value, &builder);
    return QString::fromLatin1(builder.Finalize());
}

ShortestDigits shortestDigits(double finiteValue)
{
    char buffer[32];
    bool negative = false;
    int length = 0, point = 0;
    dc::DoubleToStringConverter::DoubleToAscii(finiteValue, dc::DoubleToStringConverter::SHORTEST, 0, buffer,
                                               sizeof buffer, &negative, &length, &point);
    unsigned long long digits = 0;
    for (int i = 0; i < length; ++i)
        digits = digits * 10 + static_cast<unsigned>(buffer[i] - '0');
    return {negative, digits, point - length};
}

namespace {

// value below 1e21 in size with `digits` decimals (checked by the callers).
QString fixedDigits(double value, int digits)
{
    // At most 21 digits before the point, 20 after, a sign and a point.
    char buffer[64];
    dc::StringBuilder builder(buffer, sizeof buffer);
    fixedConverter().ToFixed(value, digits, &builder);
    return QString::fromLatin1(builder.Finalize());
}

void checkDigits(int digits)
{
    // digits is checked before the value, so a bad count throws even for NaN or an infinity.
    if (digits < 0 || digits > 20)
        throw std::out_of_range("toFixed: digits outside 0 to 20");
}

} // namespace

QString outOfRangeMark()
{
    return QStringLiteral("out of range");
}

bool isShownAsFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestShownNumber;
}

QString toFixed(double value, int digits)
{
    checkDigits(digits);
    if (!isShownAsFigure(value))
        return outOfRangeMark();
    return fixedDigits(value, digits);
}

double roundToFixed(double value, int digits)
{
    checkDigits(digits);
    // Magnitudes of 1e21 and up hold no fraction and lie outside what fixedDigits takes, so they
    // return as they are.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return value;
    // The fixed text is a sign, digits and a point, which parseDouble reads: 2.675 prints "2.67"
    // and parses back as 2.67.
    return *parseDouble(fixedDigits(value, digits));
}

std::optional<double> parseDouble(const QString &text)
{
    static const dc::StringToDoubleConverter converter(
        dc::StringToDoubleConverter::ALLOW_LEADING_SPACES | dc::StringToDoubleConverter::ALLOW_TRAILING_SPACES,
        0.0, std::nan(""), "Infinity", "NaN");
    for (QChar c : text) {
        // Any character outside ASCII ends the reading with none before the converter sees the
        // text.
        if (c.unicode() > 127)
            return std::nullopt;
    }
    // Read from the string's own characters: an import reads three numbers a row.
    int processed = 0;
    const double value = converter.StringToDouble(text.utf16(), int(text.size()), &processed);
    // The trimmed view is only for the checks below: a blank text gives none rather than the
    // converter's value for empty input.
    const QStringView trimmed = QStringView(text).trimmed();
    // Junk also reads as NaN; only the text NaN itself may give one.
    if (trimmed.isEmpty() || processed != text.size() || (std::isnan(value) && !trimmed.endsWith(u"NaN")))
        return std::nullopt;
    return value;
}

} // namespace tillora

#pragma once

#include <optional>

#include <QString>

namespace tillora {

// The shortest text that reads back as the same double, with ".0" on whole values and an exponent
// from 1e21 up and below 1e-6: 10.0 -> "10.0", 0.1 -> "0.1", 1e21 -> "1e+21", 1e-7 -> "1e-7",
// -0.0 -> "-0.0", and "NaN", "Infinity", "-Infinity".
QString shortestText(double value);

// The digits of shortestText for a finite value: value = (negative ? -1 : 1) * digits * 10^exponent.
// digits holds at most 17 digits, so it fits an unsigned 64-bit integer.
struct ShortestDigits {
    bool negative;
    unsigned long long digits;
    int exponent;
};
ShortestDigits shortestDigits(double finiteValue);

// Figures on screens, receipts and reports are plain digits up to this size, far beyond the range of
// any field, so sums of many amounts still show as figures. A value beyond it, an infinity or NaN can
// only be a record stored before typed numbers were checked: it shows as outOfRangeMark().
inline constexpr double kLargestShownNumber = 1e15;
QString outOfRangeMark();
bool isShownAsFigure(double value);

// value with exactly `digits` decimals, rounded from the double's exact binary value with an exact
// tie going away from zero (0.125 -> "0.13", 2.675 -> "2.67"); never an exponent: a value that is
// not shown as a figure (isShownAsFigure) gives outOfRangeMark(). Throws std::out_of_range unless
// 0 <= digits <= 20.
QString toFixed(double value, int digits);

// The value rounded to `digits` decimals the way toFixed rounds: the rounding money amounts get.
// Infinities, NaN and magnitudes from 1e21 up (which hold no decimals) come back unchanged.
double roundToFixed(double value, int digits);

// A double from decimal text such as "12.5", " 7.10 ", "1e-7", ".5", "NaN", "-Infinity"
// (surrounding white space is ignored); none when the text is not a number.
std::optional<double> parseDouble(const QString &text);

} // namespace tillora

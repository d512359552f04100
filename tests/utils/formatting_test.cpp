/*
 * Pins the text the formatting helpers give: local date and time to the minute, numbers read as a
 * whole value or as two decimals, plain digits without an exponent, long texts cut with dots, and
 * counts padded to five digits. A value too large to show prints the mark "out of range". Each
 * test runs a table of inputs and expected texts and names the failing case. The local-time cases
 * depend on the Europe/Berlin zone that the test runner's main sets before any test runs.
 */
#include "utils/formatting.h"

#include <cmath>
#include <limits>

#include <QTimeZone>
#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(FormatDateTime, ShowsLocalDateAndTimeWithoutSeconds)
{
    // Seconds and milliseconds are dropped, not rounded, so 23:59:59.999 shows 23:59. A year below
    // 1000 is padded to four digits. The last case is given in UTC and shown in local time: Berlin
    // is one hour ahead in January, so 23:30 UTC becomes 00:30 on the next day.
    const std::pair<QDateTime, const char *> cases[] = {
        {QDateTime(QDate(2025, 3, 7), QTime(9, 5)), "2025-03-07 - 09:05"},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 0)), "2025-01-01 - 00:00"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)), "2025-12-31 - 23:59"},
        {QDateTime(QDate(987, 6, 5), QTime(4, 3)), "0987-06-05 - 04:03"},
        {QDateTime(QDate(2025, 1, 1), QTime(23, 30), QTimeZone::utc()), "2025-01-02 - 00:30"},
    };
    for (const auto &[time, text] : cases)
        EXPECT_EQ(formatDateTime(time), QLatin1String(text)) << text;
}

// One table row: the input, the reading expected from formatNumberToFixed (whole flag, integer,
// double) and the text that reading shows.
struct FixedCase {
    QVariant value;
    FixedNumber number;
    const char *shown;
};

TEST(FormatNumberToFixed, GivesAnIntegerForWholeValuesAndTwoDecimalsOtherwise)
{
    // A whole value, whether stored or parsed from a string, becomes an integer with the double at
    // 0.0. Anything else is rounded to two decimals with halves away from zero, so 0.125 gives
    // 0.13. The double for -2.675 lies nearer zero, so it gives -2.67. Unreadable text, an empty
    // variant and a bool all give the integer 0.
    const FixedCase cases[] = {
        {7, {true, 7, 0.0}, "7"},
        {qint64(-12), {true, -12, 0.0}, "-12"},
        {12.0, {true, 12, 0.0}, "12"},
        {-0.0, {true, 0, 0.0}, "0"},
        {12.5, {false, 0, 12.5}, "12.5"},
        {12.345, {false, 0, 12.35}, "12.35"},
        {0.005, {false, 0, 0.01}, "0.01"},
        {0.125, {false, 0, 0.13}, "0.13"},
        {-2.675, {false, 0, -2.67}, "-2.67"},
        // Rounding can land on a whole value; it stays a double and shows its ".0".
        {12.999, {false, 0, 13.0}, "13.0"},
        {QStringLiteral("7.10"), {false, 0, 7.1}, "7.1"},
        {QStringLiteral("7.0"), {true, 7, 0.0}, "7"},
        {QStringLiteral(" 42 "), {true, 42, 0.0}, "42"},
        {QStringLiteral("abc"), {true, 0, 0.0}, "0"},
        {QStringLiteral(""), {true, 0, 0.0}, "0"},
        {QVariant(), {true, 0, 0.0}, "0"},
        {true, {true, 0, 0.0}, "0"},
        // The fields' limits show as plain digits; a stored value far beyond them shows the mark,
        // never the clipped 64-bit integer or an exponent.
        {999999999.99, {false, 0, 999999999.99}, "999999999.99"},
        {-999999999.99, {false, 0, -999999999.99}, "-999999999.99"},
        {1e9, {true, 1000000000, 0.0}, "1000000000"},
        {1e15, {true, 1000000000000000, 0.0}, "1000000000000000"},
        {1e29, {false, 0, 1e29}, "out of range"},
        {1e300, {false, 0, 1e300}, "out of range"},
        {-1e300, {false, 0, -1e300}, "out of range"},
        {std::numeric_limits<qint64>::max(), {true, std::numeric_limits<qint64>::max(), 0.0}, "out of range"},
        {QStringLiteral("1e308"), {false, 0, 1e308}, "out of range"},
    };
    for (const auto &c : cases) {
        // Both the reading and its text are checked, because qint64 max is a valid integer reading
        // that still shows the mark.
        const FixedNumber n = formatNumberToFixed(c.value);
        EXPECT_EQ(n, c.number) << c.shown;
        EXPECT_EQ(n.toString(), QLatin1String(c.shown));
    }
}

TEST(FormatNumberToFixed, KeepsNonFiniteValuesAsDoublesShownAsTheMark)
{
    // NaN is checked with isnan because it never compares equal, even to itself.
    const FixedNumber inf = formatNumberToFixed(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(inf.isInt);
    EXPECT_EQ(inf.toString(), QStringLiteral("out of range"));
    const FixedNumber nan = formatNumberToFixed(QStringLiteral("NaN"));
    EXPECT_FALSE(nan.isInt);
    EXPECT_TRUE(std::isnan(nan.d));
    EXPECT_EQ(nan.toString(), QStringLiteral("out of range"));
}

TEST(PlainNumberText, IsTheShortestTextWithoutExponent)
{
    // Small values are written out in full, so 1e-7 shows as 0.0000001, and -0.0 loses its sign.
    // Whole values keep ".0" up to 1e15 at least, while 1e21 already shows the mark.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {2.0, "2.0"},
        {2.5, "2.5"},
        {-0.0, "0.0"},
        {1e9, "1000000000.0"},
        {999999999.99, "999999999.99"},
        {1e15, "1000000000000000.0"},
        {0.000001, "0.000001"},
        {1e-7, "0.0000001"},
        {-1.5e-7, "-0.00000015"},
        {1e21, "out of range"},
        {1e29, "out of range"},
        {std::nan(""), "out of range"},
        {-std::numeric_limits<double>::infinity(), "out of range"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainNumberText(c.value), QLatin1String(c.text)) << c.text;
}

TEST(SubString, CutsTextsLongerThan25Characters)
{
    const QString exactly25(25, QLatin1Char('a'));
    const QString twentySix = exactly25 + QLatin1Char('b');
    // A 26-character text keeps its first 25 characters plus three dots, 28 in all; a text of
    // exactly 25 is left whole.
    EXPECT_EQ(subString(twentySix), exactly25 + QStringLiteral("..."));
    EXPECT_EQ(subString(twentySix).size(), 28);
    EXPECT_EQ(subString(exactly25), exactly25);
    EXPECT_EQ(subString(QString()), QString());
    EXPECT_EQ(subString(QStringLiteral("Chicken shawarma sandwich, large")), QStringLiteral("Chicken shawarma sandwich..."));
}

TEST(PadNumber, LeftPadsToFiveDigits)
{
    const std::pair<qint64, const char *> cases[] = {
        {7, "00007"}, {0, "00000"}, {12345, "12345"}, {123456, "123456"}, {-7, "000-7"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(padNumber(n), QLatin1String(text)) << n;
}

} // namespace
} // namespace tillora

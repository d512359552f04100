/*
 * Tests the stored text form of date-times and its parser. dateTimeToText writes the local clock
 * fields to milliseconds, plus an optional three more digits for microseconds. parseDateTimeText
 * reads that form and other ISO 8601 forms back, returning the time and the microseconds
 * separately. The expected UTC instants assume a test zone one hour ahead of UTC in winter and two
 * in summer. Bad text raises a FormatError that quotes the input, and dateTimeFromText keeps only
 * the time.
 */
#include "utils/date_text.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "utils/format_error.h"

namespace tillora {
namespace {

// Builds a local-time value, the kind the parser returns for text without an offset.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Builds a UTC value, the kind expected for text that carries Z or an offset.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

struct EncodeCase {
    QDateTime time;
    // Microseconds beyond the milliseconds held in time; 0 leaves the text at three fraction
    // digits.
    int microsecond;
    const char *text;
};

TEST(DateTimeToText, WritesLocalFieldsWithMillisecondsAndOptionalMicroseconds)
{
    // A nonzero microsecond adds three digits, so 999 ms with 7 µs becomes .999007, while 0 stops
    // the text at milliseconds.
    const EncodeCase cases[] = {
        {local(2025, 3, 7, 9, 5, 2, 41), 0, "2025-03-07T09:05:02.041"},
        {local(2025, 3, 7), 0, "2025-03-07T00:00:00.000"},
        {local(2025, 12, 31, 23, 59, 59, 999), 7, "2025-12-31T23:59:59.999007"},
        {local(2025, 3, 7, 9, 5, 2, 0), 120, "2025-03-07T09:05:02.000120"},
        {local(900, 1, 2, 3, 4, 5, 6), 0, "0900-01-02T03:04:05.006"},
        // A UTC time is written as the local time of the same instant (Berlin is UTC+1 in winter).
        {utc(2025, 1, 1, 23, 30), 0, "2025-01-02T00:30:00.000"},
        {utc(2025, 7, 1, 12, 0), 0, "2025-07-01T14:00:00.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateTimeToText(c.time, c.microsecond), QString::fromLatin1(c.text)) << c.text;
}

TEST(DateTimeToText, RefusesInvalidInput)
{
    EXPECT_THROW(dateTimeToText(QDateTime()), std::out_of_range);
    // Microseconds must lie in 0 to 999, since milliseconds already carry the larger part.
    EXPECT_THROW(dateTimeToText(local(2025, 3, 7), 1000), std::out_of_range);
    EXPECT_THROW(dateTimeToText(local(2025, 3, 7), -1), std::out_of_range);
}

TEST(ParseDateTimeText, ReadsBackWhatIsWritten)
{
    // The text is empty here because each case is written and then read back instead of compared
    // with a literal.
    const EncodeCase cases[] = {
        {local(2025, 3, 7, 9, 5, 2, 41), 0, ""},
        {local(2025, 12, 31, 23, 59, 59, 999), 999, ""},
        {local(2025, 10, 26, 1, 30), 0, ""}, // the night before the clocks go back
        {local(1999, 2, 28, 12), 5, ""},
    };
    for (const auto &c : cases) {
        const QString text = dateTimeToText(c.time, c.microsecond);
        const ParsedDateTime parsed = parseDateTimeText(text);
        EXPECT_EQ(parsed.time, c.time) << text.toStdString();
        // Round-tripped text carries no offset, so it comes back as local time.
        EXPECT_EQ(parsed.time.timeSpec(), Qt::LocalTime) << text.toStdString();
        EXPECT_EQ(parsed.microsecond, c.microsecond) << text.toStdString();
    }
}

struct ParseCase {
    const char *text;
    QDateTime time;
    int microsecond;
};

TEST(ParseDateTimeText, AcceptsOtherIsoForms)
{
    // Fraction digits past the third fill the microseconds, and any past the sixth are dropped:
    // .1234567 gives 123 ms and 456 µs. An offset is subtracted to reach UTC, so 09:05:02 -0530
    // gives 14:35:02.
    const ParseCase cases[] = {
        {"2025-03-07", local(2025, 3, 7), 0},
        {"2025-03-07 09:05", local(2025, 3, 7, 9, 5), 0},
        {"2025-03-07T09", local(2025, 3, 7, 9), 0},
        {"20250307T090502", local(2025, 3, 7, 9, 5, 2), 0},
        {"2025-03-07T09:05:02,5", local(2025, 3, 7, 9, 5, 2, 500), 0},
        {"2025-03-07T09:05:02.1234567", local(2025, 3, 7, 9, 5, 2, 123), 456},
        {"+2025-03-07T09:05:02", local(2025, 3, 7, 9, 5, 2), 0},
        {"2025-03-07T09:05:02Z", utc(2025, 3, 7, 9, 5, 2), 0},
        {"2025-03-07T09:05:02.250z", utc(2025, 3, 7, 9, 5, 2, 250), 0},
        {"2025-03-07T09:05:02+01:00", utc(2025, 3, 7, 8, 5, 2), 0},
        {"2025-03-07T09:05:02 -0530", utc(2025, 3, 7, 14, 35, 2), 0},
        {"2025-03-07T23:30+02", utc(2025, 3, 7, 21, 30), 0},
    };
    for (const auto &c : cases) {
        const ParsedDateTime parsed = parseDateTimeText(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.time, c.time) << c.text;
        // Only local versus not local is compared; whether the two times match as instants is
        // already checked above.
        EXPECT_EQ(parsed.time.timeSpec() == Qt::LocalTime, c.time.timeSpec() == Qt::LocalTime) << c.text;
        EXPECT_EQ(parsed.microsecond, c.microsecond) << c.text;
    }
}

TEST(ParseDateTimeText, AClockReadingInTheSpringGapReadsAsTheSameReadingAfterTheChange)
{
    // Berlin's clocks went from 02:00 to 03:00 on 30 March 2025 (01:00 UTC).
    const struct {
        const char *text;
        QDateTime instant;
        int microsecond;
    } cases[] = {
        {"2025-03-30T02:30:00.000", utc(2025, 3, 30, 1, 30), 0},
        {"2025-03-30T02:00:00.000", utc(2025, 3, 30, 1, 0), 0},
        {"2025-03-30T02:59:59.999123", utc(2025, 3, 30, 1, 59, 59, 999), 123},
        {"2025-03-30 02:30", utc(2025, 3, 30, 1, 30), 0},
        // Either side of the gap reads as it always did.
        {"2025-03-30T01:59:59.000", utc(2025, 3, 30, 0, 59, 59), 0},
        {"2025-03-30T03:00:00.000", utc(2025, 3, 30, 1, 0), 0},
        // In the autumn overlap the first of the two instants.
        {"2025-10-26T02:30:00.000", utc(2025, 10, 26, 0, 30), 0},
    };
    // A reading inside the gap is taken with the winter offset: 02:30 minus one hour is 01:30 UTC,
    // so 02:00 and 03:00 name the same instant.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedDateTime parsed = parseDateTimeText(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.time.isValid());
        EXPECT_EQ(parsed.time.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(parsed.time.toUTC(), c.instant);
        EXPECT_EQ(parsed.microsecond, c.microsecond);
    }
    // Shown in local time, that instant reads 03:30.
    EXPECT_EQ(dateTimeFromText("2025-03-30T02:30:00.000").time(), QTime(3, 30));
}

TEST(ParseDateTimeText, RefusesMalformedTextWithAFormatError)
{
    // Each entry must fail, in both the ISO and the stored forms. The cases include single-digit
    // fields, a bare T, an empty fraction and a zone after a date alone. They also include
    // surrounding spaces, out-of-range fields, a 24-hour offset and year zero.
    const char *cases[] = {
        "",
        "yesterday",
        "2025-3-7",
        "2025-03-07T",
        "2025-03-07T9:05",
        "2025-03-07T09:05:02.",
        "2025-03-07Z",
        " 2025-03-07",
        "2025-03-07T09:05:02 ",
        "2025-13-01",
        "2025-02-29",
        "2025-00-10",
        "2025-03-07T24:00:00",
        "2025-03-07T09:60:00",
        "2025-03-07T09:05:60",
        "2025-03-07T09:05:02+24:00",
        "0000-01-01",
        "2025-03-07T09:05:02.000\xd9\xa1", // an Arabic-Indic digit
        // the stored form itself, with a field out of range
        "2025-02-29T10:00:00.000",
        "2025-03-07T24:00:00.000",
        "2025-03-07T09:05:60.000123",
        "0000-01-01T00:00:00.000",
        "2025-03-07T09:05:02.0\xd9\xa1" "1",
        "2025-03-07T09:05:02-041",
    };
    for (const char *text : cases) {
        const QString input = QString::fromUtf8(text);
        try {
            parseDateTimeText(input);
            // Reaching this line means the text was accepted, which fails the test; any other
            // exception type also escapes and fails it.
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const FormatError &e) {
            // The message must quote the offending text, so a bad stored value can be traced.
            EXPECT_TRUE(e.message().contains(input)) << e.what();
        }
    }
}

TEST(ParseDateTimeText, DateTimeFromTextDropsTheMicroseconds)
{
    // The 7 µs of .041007 are dropped and the 41 ms are kept.
    EXPECT_EQ(dateTimeFromText("2025-03-07T09:05:02.041007"), local(2025, 3, 7, 9, 5, 2, 41));
    // Errors still surface from this wrapper as FormatError.
    EXPECT_THROW(dateTimeFromText("2025-03-07T09:05:02.041007Y"), FormatError);
}

} // namespace
} // namespace tillora

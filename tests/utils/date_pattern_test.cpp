#include "utils/date_pattern.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(FormatPattern, FormatsIcuPatternsInEnglish)
{
    const QDateTime friday(QDate(2025, 3, 7), QTime(9, 5, 2, 41));
    const std::pair<const char *, const char *> cases[] = {
        {"yyyyMMdd_HHmm", "20250307_0905"},
        {"MMM", "Mar"},
        {"MMMM", "March"},
        {"EEE", "Fri"},
        {"EEEE, MMMM d, y", "Friday, March 7, 2025"},
        {"dd/MM/yyyy hh:mm:ss a", "07/03/2025 09:05:02 AM"},
        {"h:mm a", "9:05 AM"},
        {"HH:mm:ss.SSS", "09:05:02.041"},
        {"yyyy-MM-dd'T'HH", "2025-03-07T09"},
        {"'Sales' MMM yyyy", "Sales Mar 2025"},
    };
    for (const auto &[pattern, text] : cases)
        EXPECT_EQ(formatPattern(friday, QLatin1String(pattern)), QLatin1String(text)) << pattern;
}

TEST(FormatPattern, UsesTheFieldsOfTheGivenTime)
{
    // Late evening in UTC is already the next day in local time; each keeps its own fields.
    const QDateTime utc(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(formatPattern(utc, "yyyy-MM-dd HH:mm EEE"), QStringLiteral("2025-12-31 23:30 Wed"));
    EXPECT_EQ(formatPattern(utc.toLocalTime(), "yyyy-MM-dd HH:mm EEE"), QStringLiteral("2026-01-01 00:30 Thu"));
    // Summer time does not shift the local hour.
    EXPECT_EQ(formatPattern(QDateTime(QDate(2025, 7, 1), QTime(23, 59)), "HH:mm"), QStringLiteral("23:59"));
    // Dates before the Julian-Gregorian switch stay on the calendar QDate uses.
    EXPECT_EQ(formatPattern(QDateTime(QDate(1500, 3, 1), QTime(0, 0)), "yyyy-MM-dd EEE"),
              QStringLiteral("1500-03-01 ") + QLocale(QLocale::English).dayName(QDate(1500, 3, 1).dayOfWeek(), QLocale::ShortFormat));
}

TEST(FormatPattern, RefusesInvalidInput)
{
    EXPECT_THROW(formatPattern(QDateTime(), "yyyy"), std::out_of_range);
    EXPECT_THROW(formatPattern(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), "yyyy-ff"), std::invalid_argument);
    EXPECT_THROW(formatPattern(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), "pp"), std::invalid_argument);
}

} // namespace
} // namespace tillora

/*
 * Checks the global test clock. It follows the system time until a fixed time is set, and answers
 * a fixed time in local time until reset. ScopedFixedClock restores whatever was in force when it
 * leaves scope.
 */
#include "utils/clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace tillora {
namespace {

class ClockTest : public ::testing::Test {
protected:
    // Resets after each test so a fixed time cannot leak into the next one.
    void TearDown() override { Clock::reset(); }
};

TEST_F(ClockTest, FollowsTheSystemClockUntilFixed)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_FALSE(Clock::isFixed());
    // Lying between two system readings shows that the unfixed clock reads the live time.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
}

TEST_F(ClockTest, FixedTimeIsAnsweredInLocalTimeUntilReset)
{
    const QDateTime utc(QDate(2001, 3, 7), QTime(8, 5), QTimeZone::utc());
    Clock::setFixed(utc);
    EXPECT_EQ(Clock::now(), utc);
    EXPECT_EQ(Clock::now().timeSpec(), Qt::LocalTime);
    // 09:05 expects a test zone one hour ahead of UTC on this date.
    EXPECT_EQ(Clock::now().time(), QTime(9, 5));
    // Two reads of a fixed clock are equal, unlike reads of the live clock.
    EXPECT_EQ(Clock::now(), Clock::now());

    Clock::reset();
    EXPECT_FALSE(Clock::isFixed());
    EXPECT_GT(Clock::now(), utc.addYears(1));
}

TEST_F(ClockTest, ScopedFixedClockRestoresWhatWasBefore)
{
    const QDateTime outer(QDate(2025, 1, 1), QTime(10, 0));
    const QDateTime inner(QDate(2026, 6, 1), QTime(12, 0));
    {
        ScopedFixedClock a(outer);
        {
            ScopedFixedClock b(inner);
            EXPECT_EQ(Clock::now(), inner);
        }
        // Leaving the inner scope restores the outer fixed time, not the system clock.
        EXPECT_EQ(Clock::now(), outer);
    }
    EXPECT_FALSE(Clock::isFixed());
}

} // namespace
} // namespace tillora

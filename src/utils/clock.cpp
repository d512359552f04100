/*
 * Keeps one process-wide optional fixed time, which now() returns in place of the system clock,
 * and a counter that every setFixed and reset call bumps. ScopedFixedClock records whether a time
 * was fixed and which one, pins its own, and on destruction sets the saved time again or resets.
 * cacheLocalTimeZone points TZ at the system zone file only when TZ is unset and that file exists.
 */
#include "utils/clock.h"

#include <cstdlib>
#include <ctime>

#include <QFileInfo>

#include <optional>

namespace tillora {

namespace {
// Touched only from the UI thread, like everything that asks for the time.
std::optional<QDateTime> &fixedTime()
{
    static std::optional<QDateTime> time;
    return time;
}
quint64 &changeCount()
{
    static quint64 count = 0;
    return count;
}
} // namespace

QDateTime Clock::now()
{
    const auto &fixed = fixedTime();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &time)
{
    // Stored converted to local time, so now() answers in the same zone as currentDateTime does.
    fixedTime() = time.toLocalTime();
    ++changeCount();
}

void Clock::reset()
{
    fixedTime().reset();
    ++changeCount();
}

quint64 Clock::changes()
{
    return changeCount();
}

bool Clock::isFixed()
{
    return fixedTime().has_value();
}

ScopedFixedClock::ScopedFixedClock(const QDateTime &time)
    : wasFixed_(Clock::isFixed()), previous_(wasFixed_ ? Clock::now() : QDateTime())
{
    Clock::setFixed(time);
}

ScopedFixedClock::~ScopedFixedClock()
{
    if (wasFixed_)
        Clock::setFixed(previous_);
    else
        Clock::reset();
}

} // namespace tillora

namespace tillora {

void cacheLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime"))) return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace tillora

#pragma once

#include <QDateTime>

namespace tillora {

// The one source of "now" for records and reports, so tests can pin the time.
class Clock {
public:
    // The current local time, or the fixed time while one is set.
    static QDateTime now();
    // From now on now() answers this moment (in local time) until reset().
    static void setFixed(const QDateTime &time);
    // Back to the system clock.
    static void reset();
    static bool isFixed();
    // Counts the calls of setFixed and reset, so that what was derived from one fixed time (the last
    // millisecond id issued) can start afresh under the next.
    static quint64 changes();
};

// With TZ unset the C library looks at the zone file again on every local-time conversion, which
// reports do for every bill. Naming the system's zone file once makes it read the file one time.
// Call at the start of a program, before other threads run.
void cacheLocalTimeZone();

// Pins the clock for the lifetime of the object and restores the previous state afterwards.
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const QDateTime &time);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;

private:
    bool wasFixed_;
    QDateTime previous_;
};

} // namespace tillora

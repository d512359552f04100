/*
 * Sets up the shared test fixture: each test gets a fresh engine in a temporary folder, registered
 * with DB, with all boxes opened. Teardown lets pending work finish before resetting DB,
 * unregistering the engine and restoring Clock. ScopedTimeZone changes TZ for one scope and calls
 * tzset on entry and exit so the C library sees the change.
 */
#include "core_test_support.h"

#include <ctime>

#include <QCoreApplication>

#include "db/open_boxes.h"

namespace tillora::test {

void CoreTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    DB::resetForTesting();
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));
}

void CoreTest::TearDown() {
    // Pending appends run before DB is reset, so none of them reaches a box that is being torn
    // down.
    settle();
    DB::resetForTesting();
    DB::setEngine(nullptr);
    Clock::reset();
}

void CoreTest::reopenBoxes() {
    settle();
    // Every box is closed before the reset, so the reopened boxes read from their files alone.
    for (const BoxSlot &slot : boxSlots()) kevra::await(slot.variable->get().close());
    DB::resetForTesting();
    kevra::await(openAllBoxes(engine));
}

ScopedTimeZone::ScopedTimeZone(const char *zone) : previous_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadZone_)
        qputenv("TZ", previous_);
    else
        qunsetenv("TZ");
    tzset();
}

QStringList keysOf(const kevra::Map &m) {
    QStringList keys;
    for (const auto &[k, v] : m) keys.append(k.toString());
    return keys;
}

void CoreTest::settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace tillora::test

#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/dbs.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "models/record.h"
#include "utils/clock.h"

namespace tillora::test {

// The thirteen boxes opened fresh in a temporary folder, as start-up opens them.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets queued deliveries and appends run.
    static void settle();
    // Closes every box and opens them again from their files, as a new run would.
    void reopenBoxes();
    template <typename T>
    static T wait(QFuture<T> f) {
        return kevra::await(std::move(f));
    }

    QTemporaryDir dir;
    kevra::KevraImpl engine;
};

// The local zone for one scope, whatever zone the run uses.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray previous_;
    bool hadZone_;
};

// The keys of a stored map as text, in order.
QStringList keysOf(const kevra::Map &m);

} // namespace tillora::test

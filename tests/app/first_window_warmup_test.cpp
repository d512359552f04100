#include <QTimer>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "app/first_window_warmup.h"
#include "kevra/future.h"

using namespace tillora;

namespace {

// The start awaits the loads with nothing else to do: kevra::await sleeps until an event comes, so
// a future finished only on a worker would keep it asleep until some other event, here the watchdog.
TEST(FirstWindowWarmupTest, WakesTheStartThatAwaitsIt) {
    installAssets();
    bool wokenByWatchdog = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&wokenByWatchdog] { wokenByWatchdog = true; });
    watchdog.start(10000);
    const FirstWindowLoads loads = loadFirstWindowOnWorkers();
    kevra::await(loads.logo);
    EXPECT_FALSE(wokenByWatchdog);
    kevra::await(loads.faces);
    EXPECT_FALSE(wokenByWatchdog);
}

} // namespace

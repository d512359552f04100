/*
 * Checks how BluetoothService turns the result of a swappable permission probe into an
 * availability result. Each case installs its own probe, including probes that throw. The future
 * must then yield a result rather than an exception.
 */
#include <functional>

#include <gtest/gtest.h>

#include "kevra/future.h"
#include "services/bluetooth_service.h"

using namespace tillora;

namespace {

using Status = BluetoothService::PermissionStatus;

class BluetoothServiceTest : public ::testing::Test {
protected:
    // The probe is static, so it is cleared after each test to keep it out of the others.
    void TearDown() override { BluetoothService::setPermissionProbe(nullptr); }
};

} // namespace

TEST_F(BluetoothServiceTest, CheckResultFollowsTheProbe) {
    struct Case {
        const char *name;
        std::function<Status()> probe;
        bool available;
        std::optional<BluetoothIssueType> issue;
    };
    // Restricted and not-determined still count as available. A BluetoothNotSupported throw maps
    // to notSupported. Any other throw, even one that is not a standard exception, maps to
    // unknown.
    const Case cases[] = {
        {"granted", [] { return Status::granted; }, true, std::nullopt},
        {"denied", [] { return Status::denied; }, false, BluetoothIssueType::disabled},
        {"permanently denied", [] { return Status::permanentlyDenied; }, false, BluetoothIssueType::disabled},
        {"restricted", [] { return Status::restricted; }, true, std::nullopt},
        {"not determined", [] { return Status::notDetermined; }, true, std::nullopt},
        {"no adapter", []() -> Status { throw BluetoothNotSupported("no adapter"); }, false,
         BluetoothIssueType::notSupported},
        {"probe error", []() -> Status { throw std::runtime_error("D-Bus not reachable"); }, false,
         BluetoothIssueType::unknown},
        {"foreign error", []() -> Status { throw 42; }, false, BluetoothIssueType::unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothService::setPermissionProbe(c.probe);
        QFuture<BluetoothCheckResult> check = BluetoothService().checkBluetoothAvailability();
        BluetoothCheckResult result;
        ASSERT_NO_THROW(result = kevra::await(check));
        EXPECT_EQ(result.isAvailable, c.available);
        EXPECT_EQ(result.issue, c.issue);
    }
}

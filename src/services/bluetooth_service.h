#pragma once

#include <functional>
#include <optional>

#include <QFuture>

namespace tillora {

enum class BluetoothIssueType { notSupported, disabled, permissionDenied, unknown };

struct BluetoothCheckResult {
    bool isAvailable = false;
    std::optional<BluetoothIssueType> issue;
};

// Whether a Bluetooth scan can start. Never fails: errors become "not available, unknown".
class BluetoothService {
public:
    QFuture<BluetoothCheckResult> checkBluetoothAvailability();

    // The platform's permission status; tests put their own in place.
    enum class PermissionStatus { granted, denied, permanentlyDenied, restricted, limited, notDetermined };
    using PermissionProbe = std::function<PermissionStatus()>;
    static void setPermissionProbe(PermissionProbe probe);
};

} // namespace tillora

#pragma once

#include <functional>
#include <optional>
#include <stdexcept>

#include <QFuture>

namespace tillora {

enum class BluetoothIssueType { notSupported, disabled, permissionDenied, unknown };

struct BluetoothCheckResult {
    bool isAvailable = false;
    std::optional<BluetoothIssueType> issue;
};

// Thrown by a permission probe when the machine has no Bluetooth at all: not available, not supported.
class BluetoothNotSupported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a Bluetooth scan can start. Never fails: errors become "not available, unknown".
class BluetoothService {
public:
    QFuture<BluetoothCheckResult> checkBluetoothAvailability();

    // The platform's permission status; tests put their own in place (none restores the default,
    // which reports granted for a powered adapter, denied for one switched off, and throws
    // BluetoothNotSupported when there is no adapter).
    enum class PermissionStatus { granted, denied, permanentlyDenied, restricted, limited, notDetermined };
    using PermissionProbe = std::function<PermissionStatus()>;
    static void setPermissionProbe(PermissionProbe probe);
};

} // namespace tillora

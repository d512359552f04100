/*
 * Answers whether a Bluetooth scan can start. It calls a replaceable permission probe, by default
 * one that inspects the local adapter, and maps the probe's status or exceptions to an
 * already-finished future of BluetoothCheckResult.
 */
#include "services/bluetooth_service.h"

#include <QBluetoothLocalDevice>
#include <QDebug>

#include "kevra/future.h"

namespace tillora {

namespace {

// Linux asks no one for Bluetooth permission: what matters is an adapter that is switched on.
BluetoothService::PermissionStatus adapterProbe() {
    QBluetoothLocalDevice adapter;
    if (!adapter.isValid()) throw BluetoothNotSupported("no Bluetooth adapter found");
    return adapter.hostMode() == QBluetoothLocalDevice::HostPoweredOff ? BluetoothService::PermissionStatus::denied
                                                                       : BluetoothService::PermissionStatus::granted;
}

// The probe lives in a function-local static, so setPermissionProbe swaps it for all later checks.
BluetoothService::PermissionProbe &probe() {
    static BluetoothService::PermissionProbe current = adapterProbe;
    return current;
}

BluetoothCheckResult checkPermissions() {
    try {
        const BluetoothService::PermissionStatus status = probe()();
        // Only the two denial statuses block; restricted, limited and notDetermined count as
        // available.
        if (status == BluetoothService::PermissionStatus::denied ||
            status == BluetoothService::PermissionStatus::permanentlyDenied)
            return {false, BluetoothIssueType::disabled};
        return {true, std::nullopt};
    } catch (const BluetoothNotSupported &e) {
        qDebug().noquote() << "Bluetooth not supported: " + QString::fromUtf8(e.what());
        return {false, BluetoothIssueType::notSupported};
    } catch (const std::exception &e) {
        qDebug().noquote() << "Error checking permissions: " + QString::fromUtf8(e.what());
        return {false, BluetoothIssueType::unknown};
    }
}

} // namespace

QFuture<BluetoothCheckResult> BluetoothService::checkBluetoothAvailability() {
    try {
        const BluetoothCheckResult result = checkPermissions();
        // Both branches return a future that is already finished, so callers never wait on the
        // adapter.
        if (!result.isAvailable) return kevra::readyFuture(result);
        return kevra::readyFuture(BluetoothCheckResult{true, result.issue});
    } catch (...) {
        qDebug().noquote() << "Error checking Bluetooth availability: unknown error";
        return kevra::readyFuture(BluetoothCheckResult{false, BluetoothIssueType::unknown});
    }
}

void BluetoothService::setPermissionProbe(PermissionProbe newProbe) {
    probe() = newProbe ? std::move(newProbe) : PermissionProbe(adapterProbe);
}

} // namespace tillora

// Placeholder bodies so callers link while the printer transport is being written.
#include <stdexcept>

#include "kevra/future.h"
#include "services/printer_service.h"

namespace tillora {
struct PrinterService::Subscription {};
PrinterService::PrinterService() = default;
PrinterService::~PrinterService() = default;
// Every print fails at once with the same fixed reason.
QFuture<void> PrinterService::printUSB(const Bytes &, const PrinterDevice &) {
    return kevra::failedFuture<void>(std::runtime_error("Printing is not built yet"));
}
// Does nothing: neither callback is ever called.
void PrinterService::startScan(ErrorCallback, DevicesCallback, const std::vector<PrinterConnectionType> &) {}
QFuture<void> PrinterService::stopScan() { return kevra::readyFuture(); }
// Returns an empty pointer.
std::shared_ptr<PrinterTransport> PrinterService::sharedTransport() { return {}; }
void PrinterService::setSharedTransport(std::shared_ptr<PrinterTransport>) {}
}
#include "services/bluetooth_service.h"
namespace tillora {
// Completes at once with a result built from true and an empty second field.
QFuture<BluetoothCheckResult> BluetoothService::checkBluetoothAvailability() { return kevra::readyFuture(BluetoothCheckResult{true, {}}); }
void BluetoothService::setPermissionProbe(PermissionProbe) {}
}

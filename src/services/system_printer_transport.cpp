/*
 * Picks the printer transport from each device's connection type: USB goes to a CUPS queue, BLE
 * goes to the BleTransport, and anything else fails with unsupportedConnectionText. Discovery
 * works on a timer. startDiscovery chooses the kinds to list, each timeout builds one combined
 * list, and every current subscriber gets it. Spooler errors and BLE scan failures reach
 * subscribers through their error listeners. Nothing is handed out while no one is subscribed, and
 * the last unsubscribe stops the timer.
 */
#include "services/system_printer_transport.h"

#include <algorithm>

#include "kevra/future.h"
#include "services/cups_transport.h"

namespace tillora {

const QString SystemPrinterTransport::unsupportedConnectionText = QStringLiteral(
    "This printer's connection type is not supported: choose a USB or Bluetooth printer in Print Settings");

// A null transport gets a default BleTransport, so ble_ is never null.
SystemPrinterTransport::SystemPrinterTransport(std::unique_ptr<BleTransport> ble, QObject *parent)
    : QObject(parent), ble_(ble ? std::move(ble) : std::make_unique<BleTransport>()) {
    timer_.setInterval(defaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &SystemPrinterTransport::emitDevices);
    // BLE scan failures go to every error listener, like spooler errors.
    connect(ble_.get(), &BleTransport::scanFailed, this, &SystemPrinterTransport::emitError);
}

SystemPrinterTransport::~SystemPrinterTransport() = default;

QFuture<void> SystemPrinterTransport::send(const Bytes &bytes, const PrinterDevice &device) {
    switch (device.connectionType) {
    case PrinterConnectionType::USB: {
        // The queue is the device's name, else its address; a device with neither is refused
        // before the spooler is called.
        const QString queue = device.name.value_or(device.address.value_or(QString()));
        if (queue.isEmpty())
            return kevra::failedFuture<void>(
                PrintError(QStringLiteral("The printer has no queue name: choose it again in Print Settings")));
        try {
            // Only PrintError becomes a failed future; other exceptions leave send.
            CupsTransport::printRaw(queue, bytes);
        } catch (const PrintError &e) {
            return kevra::failedFuture<void>(e);
        }
        return kevra::readyFuture();
    }
    case PrinterConnectionType::BLE:
        return ble_->send(bytes, device.address.value_or(QString()));
    case PrinterConnectionType::NETWORK:
        break;
    }
    return kevra::failedFuture<void>(PrintError(unsupportedConnectionText));
}

// Replaces the earlier choice of kinds. Resetting queuesFailing_ lets a spooler failure that still
// lasts be reported again.
void SystemPrinterTransport::startDiscovery(const std::vector<PrinterConnectionType> &types) {
    auto wants = [&](PrinterConnectionType t) { return std::find(types.begin(), types.end(), t) != types.end(); };
    listQueues_ = wants(PrinterConnectionType::USB);
    listBluetooth_ = wants(PrinterConnectionType::BLE);
    queuesFailing_ = false;
    if (listBluetooth_) ble_->startScan();
    timer_.start();
    // The first list follows at once, after the caller has subscribed.
    QMetaObject::invokeMethod(this, &SystemPrinterTransport::emitDevices, Qt::QueuedConnection);
}

// Stops only the BLE part; queue listing goes on while listQueues_ holds.
QFuture<void> SystemPrinterTransport::stopBluetoothScan() {
    listBluetooth_ = false;
    ble_->stopScan();
    return kevra::readyFuture();
}

int SystemPrinterTransport::subscribe(DevicesListener onDevices, ErrorListener onError) {
    // Ids start at 1 and are never reused, so a stale id erases nothing.
    const int id = nextSubscription_++;
    listeners_[id] = {std::move(onDevices), std::move(onError)};
    return id;
}

void SystemPrinterTransport::unsubscribe(int subscription) {
    listeners_.erase(subscription);
    // After the last listener leaves, lists resume only through a new startDiscovery.
    if (listeners_.empty()) timer_.stop();
}

void SystemPrinterTransport::emitDevices() {
    if (listeners_.empty()) return;
    std::vector<PrinterDevice> devices;
    if (listQueues_) {
        try {
            devices = CupsTransport::listQueues();
            queuesFailing_ = false;
        } catch (const PrintError &e) {
            // Only the first failure in a run is reported, and a good listing clears the flag.
            // Meanwhile the list goes out without queues but with any BLE devices.
            if (!queuesFailing_) {
                queuesFailing_ = true;
                emitError(e.reason());
                // The error listener may have removed every subscriber.
                if (listeners_.empty()) return;
            }
        }
    }
    if (listBluetooth_) {
        const std::vector<PrinterDevice> found = ble_->devices();
        devices.insert(devices.end(), found.begin(), found.end());
    }
    // A listener may unsubscribe while it is told.
    const std::map<int, Listeners> listeners = listeners_;
    for (const auto &[id, l] : listeners)
        if (listeners_.count(id) && l.onDevices) l.onDevices(devices);
}

void SystemPrinterTransport::emitError(const QString &error) {
    const std::map<int, Listeners> listeners = listeners_;
    for (const auto &[id, l] : listeners)
        if (listeners_.count(id) && l.onError) l.onError(error);
}

} // namespace tillora

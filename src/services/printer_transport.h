#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/printer_device.h"
#include "receipts/print_style.h"

namespace tillora {

// A job that could not be handed to the printer, or a discovery that failed; what() is the reason
// as the user sees it.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromStdString(what()); }
};

// The printer facility of the run: sends jobs and discovers printers. One instance is shared by
// every PrinterService; tests put a fake in its place.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // One job with all the bytes; fails with the reason when it could not be handed over.
    virtual QFuture<void> send(const Bytes &bytes, const PrinterDevice &device) = 0;

    // Starts the sources for these types; device lists (USB devices first, then Bluetooth ones) then
    // reach every subscriber periodically.
    virtual void startDiscovery(const std::vector<PrinterConnectionType> &types) = 0;
    virtual QFuture<void> stopBluetoothScan() = 0;

    using DevicesListener = std::function<void(const std::vector<PrinterDevice> &)>;
    using ErrorListener = std::function<void(const QString &)>;
    virtual int subscribe(DevicesListener onDevices, ErrorListener onError) = 0;
    virtual void unsubscribe(int subscription) = 0;
};

} // namespace tillora

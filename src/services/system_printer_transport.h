#pragma once

#include <map>
#include <memory>

#include <QObject>
#include <QTimer>

#include "services/ble_transport.h"
#include "services/printer_transport.h"

namespace tillora {

// The transport of the run: USB printers are the spooler's queues (CUPS), BLE printers go over
// Bluetooth LE, and NETWORK, which has no transport, is refused with a message that says what to do.
// While someone is subscribed, discovery emits the lists at once and then every interval.
class SystemPrinterTransport : public QObject, public PrinterTransport {
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 2000;
    static const QString unsupportedConnectionText;

    explicit SystemPrinterTransport(std::unique_ptr<BleTransport> ble = nullptr, QObject *parent = nullptr);
    ~SystemPrinterTransport() override;

    QFuture<void> send(const Bytes &bytes, const PrinterDevice &device) override;
    void startDiscovery(const std::vector<PrinterConnectionType> &types) override;
    QFuture<void> stopBluetoothScan() override;
    int subscribe(DevicesListener onDevices, ErrorListener onError) override;
    void unsubscribe(int subscription) override;

    void setDiscoveryInterval(int ms) { timer_.setInterval(ms); }

private:
    void emitDevices();
    void emitError(const QString &error);

    struct Listeners {
        DevicesListener onDevices;
        ErrorListener onError;
    };
    std::unique_ptr<BleTransport> ble_;
    std::map<int, Listeners> listeners_;
    int nextSubscription_ = 1;
    QTimer timer_;
    bool listQueues_ = false;
    bool listBluetooth_ = false;
    bool queuesFailing_ = false; // report a spooler failure once, not on every round
};

} // namespace tillora

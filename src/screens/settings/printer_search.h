#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "models/printer_device.h"
#include "services/bluetooth_service.h"

namespace tillora {

class PrinterService;

// The printer search of the print page: one scan at a time, of one connection type, after a
// Bluetooth check for BLE. The lists of the running scan arrive through devicesFound. A scan
// ends on stop(), on its first error (shown here, with the Bluetooth messages) or on abandon();
// late answers of an ended scan are dropped.
class PrinterSearch : public QObject {
    Q_OBJECT
public:
    explicit PrinterSearch(QObject *parent = nullptr);
    ~PrinterSearch() override;

    // The second message shown when Bluetooth is not available, worded for this platform.
    static QString bluetoothIssueText(BluetoothIssueType issue);

    bool isScanning() const { return scanning_; }
    // A Bluetooth check or a stop is under way; a press meanwhile is ignored by the page.
    bool isBusy() const { return busy_; }

    // Scans for printers of this type; for BLE only once Bluetooth is found available.
    void start(PrinterConnectionType type);
    // Stops the running scan; scanningChanged follows once the service has stopped.
    void stop();
    // Ends the search at once, without waiting and without signals: the service is stopped in
    // the background and the answers of the old scan are dropped.
    void abandon();

signals:
    void scanningChanged();
    void devicesFound(const std::vector<PrinterDevice> &devices);

private:
    void startScan(PrinterConnectionType type);
    void onScanError(const QString &error);

    // The guard of the running scan, Bluetooth check or stop: replaced whenever a scan ends or the
    // search is abandoned, so late answers of an older one are dropped (whenDone runs nothing for them).
    QObject *scanSession();
    QObject *newScanSession();
    void endScanSession();

    bool scanning_ = false;
    bool busy_ = false;
    std::unique_ptr<PrinterService> scanService_;
    QPointer<QObject> scanSession_;
};

} // namespace tillora

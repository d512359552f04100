#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QObject>

#include "kevra/future.h"
#include "services/ble_link.h"
#include "receipts/print_style.h"

namespace tillora {

// Printing to Bluetooth LE printers and finding them. A send connects to the address (no scan is
// needed first), takes the first writable characteristic of the first service that has one (the
// standard GAP, GATT and device-information services are skipped) and writes the bytes in chunks
// of the negotiated MTU minus 3, in order; it completes after the last chunk. Sends run one after
// the other so two jobs never interleave on the link, which is kept for the next send.
class BleTransport : public QObject {
    Q_OBJECT
public:
    using LinkFactory = std::function<std::unique_ptr<BleLink>()>;
    using ScannerFactory = std::function<std::unique_ptr<BleScanner>()>;

    // The QtBluetooth link and scanner when no factories are given.
    explicit BleTransport(LinkFactory links = {}, ScannerFactory scanners = {}, QObject *parent = nullptr);
    ~BleTransport() override;

    QFuture<void> send(const Bytes &bytes, const QString &address);

    // Forgets the devices found so far and (re)starts discovery.
    void startScan();
    void stopScan();
    // Every device seen by the current scan, in the order first seen.
    std::vector<PrinterDevice> devices() const { return devices_; }

    // Bytes per write for a negotiated MTU: the MTU less the 3-byte ATT header (20 when unknown).
    static int chunkSize(int mtu);
    // The GAP (0x1800), GATT (0x1801) and device-information (0x180A) services, which never print.
    static bool isStandardService(const QBluetoothUuid &service);

signals:
    void scanFailed(const QString &error);

private:
    struct Job {
        Bytes bytes;
        QString address;
        kevra::Completion<void> done;
    };
    struct Target {
        QBluetoothUuid service;
        BleCharacteristic characteristic;
    };

    void runNext();
    void connectAndSend();
    void findTarget(QList<QBluetoothUuid> services, int index);
    void writeFrom(size_t offset);
    void finish(const std::optional<QString> &error);
    void dropLink();

    LinkFactory links_;
    ScannerFactory scanners_;
    std::unique_ptr<BleScanner> scanner_;
    std::vector<PrinterDevice> devices_;

    std::deque<Job> queue_;
    bool busy_ = false;
    std::unique_ptr<BleLink> link_;
    QString linkAddress_;
    std::optional<Target> target_;
};

} // namespace tillora

#pragma once

#include <memory>
#include <vector>

#include <QBluetoothUuid>
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "models/printer_device.h"

namespace tillora {

struct BleCharacteristic {
    QBluetoothUuid uuid;
    bool write = false;               // write with response
    bool writeWithoutResponse = false;
    bool writable() const { return write || writeWithoutResponse; }
};

// One connection to a Bluetooth LE device, step by step. Every future fails with a readable
// reason (PrintError). The real one talks to QtBluetooth; tests use a fake device.
class BleLink {
public:
    virtual ~BleLink() = default;
    virtual QFuture<void> connectTo(const QString &address) = 0;
    virtual bool isConnected() const = 0;
    virtual QFuture<QList<QBluetoothUuid>> discoverServices() = 0;
    virtual QFuture<std::vector<BleCharacteristic>> discoverCharacteristics(const QBluetoothUuid &service) = 0;
    // The negotiated maximum transfer unit; 0 or less when unknown.
    virtual int mtu() const = 0;
    virtual QFuture<void> write(const QBluetoothUuid &service, const BleCharacteristic &characteristic,
                                const QByteArray &chunk) = 0;
    virtual void disconnectFromDevice() = 0;
};

// Bluetooth LE discovery: reports each advertising device while it runs.
class BleScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void deviceFound(const tillora::PrinterDevice &device);
    void failed(const QString &error);
};

// The QtBluetooth implementations.
std::unique_ptr<BleLink> makeQtBleLink();
std::unique_ptr<BleScanner> makeQtBleScanner();

} // namespace tillora

/*
 * Queues print jobs and runs them one at a time over a Bluetooth LE link, through a chain of
 * futures. runNext either reuses a live link or has connectAndSend open a new one; findTarget then
 * walks the non-standard services for a writable characteristic, and writeFrom sends one chunk
 * after another. finish settles the job's completion and schedules the next job. busy_ guards the
 * job at the head of queue_, which stays queued until finish pops it; scanning is separate and
 * merges advertisements into devices_ by address.
 */
#include "services/ble_transport.h"

#include <QTimer>

#include "utils/future_failure.h"
#include "services/printer_transport.h"

namespace tillora {

// An empty factory falls back to the QtBluetooth maker, so links_ and scanners_ are always
// callable.
BleTransport::BleTransport(LinkFactory links, ScannerFactory scanners, QObject *parent)
    : QObject(parent), links_(links ? std::move(links) : LinkFactory(makeQtBleLink)),
      scanners_(scanners ? std::move(scanners) : ScannerFactory(makeQtBleScanner)) {}

BleTransport::~BleTransport() {
    // Queued jobs, including one in progress, fail here rather than leave their futures pending.
    for (Job &job : queue_) job.done.fail(PrintError(QStringLiteral("Printing was stopped")));
}

// An MTU of 23 gives 20 bytes and 185 gives 182; an unknown MTU (0 or below), or anything up to 3,
// gives 20.
int BleTransport::chunkSize(int mtu) { return mtu > 3 ? mtu - 3 : 20; }

bool BleTransport::isStandardService(const QBluetoothUuid &service) {
    bool ok = false;
    const quint16 shortId = service.toUInt16(&ok);
    return ok && (shortId == 0x1800 || shortId == 0x1801 || shortId == 0x180A);
}

QFuture<void> BleTransport::send(const Bytes &bytes, const QString &address) {
    kevra::Completion<void> done;
    // The job keeps done; finish settles it later, and that settles the future returned here.
    queue_.push_back({bytes, address, done});
    if (!busy_) runNext();
    return done.future();
}

void BleTransport::runNext() {
    if (busy_ || queue_.empty()) return;
    busy_ = true;
    const Job &job = queue_.front();
    // An empty address fails through finish so the rest of the queue still runs.
    if (job.address.isEmpty()) {
        finish(QStringLiteral("The Bluetooth printer has no address: choose it again in Print Settings"));
        return;
    }
    // A link is reused only when it goes to the same address, is still connected and already has a
    // target; otherwise connectAndSend starts over with a fresh link.
    if (link_ && linkAddress_ == job.address && link_->isConnected() && target_) {
        writeFrom(0);
        return;
    }
    connectAndSend();
}

void BleTransport::connectAndSend() {
    dropLink();
    link_ = links_();
    linkAddress_ = queue_.front().address;
    link_->connectTo(linkAddress_).then(this, [this](QFuture<void> connected) {
        if (const auto error = failureOf(connected)) {
            finish(QStringLiteral("Could not connect to the printer %1: %2").arg(linkAddress_, *error));
            return;
        }
        link_->discoverServices().then(this, [this](QFuture<QList<QBluetoothUuid>> found) {
            if (const auto error = failureOf(found)) {
                finish(QStringLiteral("Could not read the printer's services: %1").arg(*error));
                return;
            }
            QList<QBluetoothUuid> services;
            // Only the standard services are dropped here; which of the rest can print is found by
            // trying each one in turn.
            for (const QBluetoothUuid &s : found.result())
                if (!isStandardService(s)) services.append(s);
            if (services.isEmpty()) {
                finish(QStringLiteral("The Bluetooth device offers no service to print to"));
                return;
            }
            findTarget(services, 0);
        });
    });
}

void BleTransport::findTarget(QList<QBluetoothUuid> services, int index) {
    if (index >= services.size()) {
        finish(QStringLiteral("The Bluetooth device has no characteristic that takes print data"));
        return;
    }
    const QBluetoothUuid service = services.at(index);
    link_->discoverCharacteristics(service).then(
        this, [this, services, index, service](QFuture<std::vector<BleCharacteristic>> found) {
            if (const auto error = failureOf(found)) {
                finish(QStringLiteral("Could not read the printer's characteristics: %1").arg(*error));
                return;
            }
            // The first writable characteristic wins. A service with none moves on to the next
            // service, and running past the last service fails the job.
            for (const BleCharacteristic &c : found.result()) {
                if (!c.writable()) continue;
                target_ = Target{service, c};
                writeFrom(0);
                return;
            }
            findTarget(services, index + 1);
        });
}

void BleTransport::writeFrom(size_t offset) {
    const Bytes &bytes = queue_.front().bytes;
    if (offset >= bytes.size()) {
        finish(std::nullopt);
        return;
    }
    // Example: 50 bytes with an MTU of 23 go out as 20, 20 and 10 bytes, and the call that follows
    // sees offset 50 and completes the job.
    const size_t size = std::min(bytes.size() - offset, size_t(chunkSize(link_->mtu())));
    const QByteArray chunk(reinterpret_cast<const char *>(bytes.data() + offset), qsizetype(size));
    link_->write(target_->service, target_->characteristic, chunk).then(this, [this, offset, size](QFuture<void> written) {
        if (const auto error = failureOf(written)) {
            finish(QStringLiteral("The Bluetooth printer did not take the data: %1").arg(*error));
            return;
        }
        writeFrom(offset + size);
    });
}

void BleTransport::finish(const std::optional<QString> &error) {
    // The job leaves the queue before busy_ is cleared, so the next runNext starts on the
    // following job.
    Job job = std::move(queue_.front());
    queue_.pop_front();
    if (error) {
        dropLink(); // start the next send from a fresh connection
        job.done.fail(PrintError(*error));
    } else {
        job.done.succeed();
    }
    busy_ = false;
    // The next job starts from the event loop, not recursively inside the callback that finished
    // this one.
    if (!queue_.empty()) QTimer::singleShot(0, this, [this] { runNext(); });
}

void BleTransport::dropLink() {
    if (link_) link_->disconnectFromDevice();
    link_.reset();
    target_.reset();
    linkAddress_.clear();
}

void BleTransport::startScan() {
    devices_.clear();
    if (!scanner_) {
        scanner_ = scanners_();
        connect(scanner_.get(), &BleScanner::deviceFound, this, [this](const PrinterDevice &device) {
            for (PrinterDevice &known : devices_) {
                if (known.address != device.address) continue;
                // A device already listed keeps its place; only its name may change.
                if (device.name) known.name = device.name; // a later advertisement may name it
                return;
            }
            devices_.push_back(device);
        });
        connect(scanner_.get(), &BleScanner::failed, this, &BleTransport::scanFailed);
    }
    // Stopping first means a call made while a scan is running restarts discovery.
    scanner_->stop();
    scanner_->start();
}

void BleTransport::stopScan() {
    if (scanner_) scanner_->stop();
}

} // namespace tillora

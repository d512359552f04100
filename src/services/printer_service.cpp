/*
 * Gives each PrinterService a copy of one process-wide PrinterTransport. The transport is made on
 * first use as a SystemPrinterTransport, or set by setSharedTransport. A Qt post routine releases
 * it when the application object goes away. Each service keeps at most one discovery subscription
 * and drops it on a new scan, on stopScan or on destruction.
 */
#include "services/printer_service.h"

#include <QCoreApplication>
#include <QDebug>

#include "kevra/future.h"
#include "utils/future_failure.h"
#include "services/system_printer_transport.h"

namespace tillora {

namespace {

// A function-local static exists on first use, whatever the order of static initialisation.
std::shared_ptr<PrinterTransport> &shared() {
    static std::shared_ptr<PrinterTransport> transport;
    return transport;
}

// The transport holds Qt objects: let it go with the application, not in static destruction.
void releaseShared() { shared().reset(); }

// Registers at most once, and only once an application object exists; a call made before that does
// nothing, and a later call registers.
void releaseWithApplication() {
    static bool registered = false;
    if (registered || !QCoreApplication::instance()) return;
    registered = true;
    qAddPostRoutine(releaseShared);
}

} // namespace

struct PrinterService::Subscription {
    int id;
};

// The copy is taken at construction, so a later setSharedTransport only reaches services made
// after it.
PrinterService::PrinterService() : transport_(sharedTransport()) {}

PrinterService::~PrinterService() {
    // A wrapper that goes away must not leave callbacks into whoever owned it.
    if (subscription_) transport_->unsubscribe(subscription_->id);
}

QFuture<void> PrinterService::printUSB(const Bytes &bytes, const PrinterDevice &device) {
    try {
        // A synchronous throw from send becomes a failed future carrying PrintError, so callers
        // only have to watch the future.
        return transport_->send(bytes, device);
    } catch (const std::exception &e) {
        return kevra::failedFuture<void>(PrintError(QString::fromUtf8(e.what())));
    }
}

void PrinterService::startScan(ErrorCallback onError, DevicesCallback onDevices,
                               const std::vector<PrinterConnectionType> &types) {
    try {
        // Discovery starts first; if it throws, the earlier subscription stays in place.
        transport_->startDiscovery(types);
        if (subscription_) transport_->unsubscribe(subscription_->id);
        subscription_.reset();
        // Either callback may be empty; errors are logged even when there is no onError.
        const int id = transport_->subscribe(
            [onDevices](const std::vector<PrinterDevice> &devices) {
                if (onDevices) onDevices(devices);
            },
            [onError](const QString &error) {
                qDebug().noquote() << "Printer scan error: " + error;
                if (onError) onError(error);
            });
        subscription_ = std::make_unique<Subscription>(Subscription{id});
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        qDebug().noquote() << "Error starting scan: " + error;
        if (onError) onError(error);
    }
}

QFuture<void> PrinterService::stopScan() {
    // Unsubscribing before stopping means no callbacks arrive afterwards, even if stopping throws.
    if (subscription_) transport_->unsubscribe(subscription_->id);
    subscription_.reset();
    QFuture<void> stopped;
    try {
        stopped = transport_->stopBluetoothScan();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Error stopping scan: " + QString::fromUtf8(e.what());
        return kevra::readyFuture();
    }
    // Stopping never fails for the caller; a failure is only logged.
    return stopped.then([](QFuture<void> f) {
        if (const auto error = failureOf(f)) qDebug().noquote() << "Error stopping scan: " + *error;
    });
}

std::shared_ptr<PrinterTransport> PrinterService::sharedTransport() {
    std::shared_ptr<PrinterTransport> &transport = shared();
    if (!transport) {
        transport = std::make_shared<SystemPrinterTransport>();
        releaseWithApplication();
    }
    return transport;
}

void PrinterService::setSharedTransport(std::shared_ptr<PrinterTransport> transport) {
    // An empty pointer makes the next sharedTransport call build a new SystemPrinterTransport.
    // Services that already exist keep the transport they copied.
    shared() = std::move(transport);
    releaseWithApplication();
}

} // namespace tillora

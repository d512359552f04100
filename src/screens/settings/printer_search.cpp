#include "screens/settings/printer_search.h"

#include <exception>

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include "components/common/messages.h"
#include "controllers/async.h"
#include "services/printer_service.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {

QString enumText(PrinterConnectionType type) {
    return QStringLiteral("PrinterConnectionType.") + connectionTypeText(type);
}

// Stops a scan that nobody follows any more. The service stays alive until its stop is done.
void retire(std::shared_ptr<PrinterService> service) {
    QFuture<void> stopped;
    try {
        stopped = service->stopScan();
    } catch (...) {
        // Nobody follows this scan any more, so there is no one to tell; the log keeps it.
        qDebug().noquote() << "Error stopping scan:" << errorText(std::current_exception());
        return;
    }
    // The service logs its own stop failures.
    onUiThread(stopped, [service](QFuture<void>) {});
}

} // namespace

PrinterSearch::PrinterSearch(QObject *parent) : QObject(parent) {}

PrinterSearch::~PrinterSearch() { abandon(); }

QString PrinterSearch::bluetoothIssueText(BluetoothIssueType issue) {
    switch (issue) {
    case BluetoothIssueType::notSupported:
        return QStringLiteral("Your device does not support Bluetooth. Please use a USB printer instead.");
    case BluetoothIssueType::disabled:
#ifdef Q_OS_WIN
        return QStringLiteral("Please enable Bluetooth in Windows Settings > Bluetooth & devices.");
#else
        return QStringLiteral("Please enable Bluetooth in your system's Bluetooth settings.");
#endif
    case BluetoothIssueType::permissionDenied:
        return QStringLiteral("Please grant Bluetooth permission in your device settings.");
    case BluetoothIssueType::unknown:
        break;
    }
    return QStringLiteral("An unknown error occurred. Please try restarting the app or your device.");
}

QObject *PrinterSearch::scanSession() {
    if (!scanSession_) scanSession_ = new QObject(this);
    return scanSession_;
}

QObject *PrinterSearch::newScanSession() {
    endScanSession();
    return scanSession();
}

void PrinterSearch::endScanSession() { delete scanSession_.data(); }

void PrinterSearch::abandon() {
    endScanSession();
    busy_ = false;
    scanning_ = false;
    if (scanService_) retire(std::shared_ptr<PrinterService>(std::move(scanService_)));
}

void PrinterSearch::start(PrinterConnectionType type) {
    if (type != PrinterConnectionType::BLE) {
        startScan(type);
        return;
    }
    busy_ = true;
    auto bluetooth = std::make_shared<BluetoothService>();
    QFuture<BluetoothCheckResult> check = attempt([&] { return bluetooth->checkBluetoothAvailability(); });
    // Dropped when the search was abandoned meanwhile.
    whenDone(scanSession(), check, [this, bluetooth](QFuture<BluetoothCheckResult> done) {
        busy_ = false;
        BluetoothCheckResult result{false, BluetoothIssueType::unknown};
        try {
            result = done.result();
        } catch (...) {
            // A failed check is the unknown issue, which is told below; the log keeps the reason.
            qDebug().noquote() << "Error checking Bluetooth availability:" << errorText(std::current_exception());
        }
        if (!result.isAvailable) {
            showFailure(QStringLiteral("Bluetooth is not available"));
            if (result.issue) showNotice(bluetoothIssueText(*result.issue));
            return;
        }
        startScan(PrinterConnectionType::BLE);
    });
}

void PrinterSearch::startScan(PrinterConnectionType type) {
    scanning_ = true;
    qDebug().noquote() << QStringLiteral("Scanning for printers (%1)").arg(enumText(type));
    // The session is a child of the search: alive means both the search and this scan still are.
    const QPointer<QObject> session(newScanSession());
    scanService_ = std::make_unique<PrinterService>();
    emit scanningChanged();
    PrinterService *service = scanService_.get();
    try {
        service->startScan(
            [this, session](const QString &error) {
                if (session) onScanError(error);
            },
            [this, session](const std::vector<PrinterDevice> &devices) {
                if (session) emit devicesFound(devices);
            },
            {type});
    } catch (...) {
        if (session) onScanError(errorText(std::current_exception()));
    }
}

void PrinterSearch::stop() {
    if (!scanService_) {
        scanning_ = false;
        endScanSession();
        emit scanningChanged();
        return;
    }
    busy_ = true;
    std::shared_ptr<PrinterService> service(std::move(scanService_));
    QFuture<void> stopped = attempt([&] { return service->stopScan(); });
    onUiThread(stopped, [service](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) qDebug().noquote() << "Error stopping scan:" << *error;
    });
    whenDone(scanSession(), stopped, [this](QFuture<void>) {
        busy_ = false;
        scanning_ = false;
        endScanSession();
        emit scanningChanged();
    });
}

void PrinterSearch::onScanError(const QString &error) {
    scanning_ = false;
    endScanSession();
    emit scanningChanged();
    showFailure(QStringLiteral("Error scanning for printers: ") + error);
    // A failed scan keeps no subscription, so the next scan does not add a second one. The stop
    // waits a turn: the error may come from inside the service's own start.
    if (scanService_) {
        std::shared_ptr<PrinterService> service(std::move(scanService_));
        QTimer::singleShot(0, QCoreApplication::instance(), [service] { retire(service); });
    }
}

} // namespace tillora

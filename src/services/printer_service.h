#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/printer_device.h"
#include "receipts/print_style.h"

namespace tillora {

class PrinterTransport;

// One print or one scan over the transport shared by the whole run. Callers make one per print; a
// scan is started and stopped through the same instance.
class PrinterService {
public:
    PrinterService();
    ~PrinterService();
    PrinterService(const PrinterService &) = delete;
    PrinterService &operator=(const PrinterService &) = delete;

    // Sends the bytes as one job; completes when the transport's send has finished and fails with the
    // reason when the job could not be handed over.
    QFuture<void> printUSB(const Bytes &bytes, const PrinterDevice &device);

    using ErrorCallback = std::function<void(const QString &)>;
    using DevicesCallback = std::function<void(const std::vector<PrinterDevice> &)>;
    void startScan(ErrorCallback onError, DevicesCallback onDevices, const std::vector<PrinterConnectionType> &types);
    QFuture<void> stopScan();

    // The transport every service of the run uses (made on first use); tests put a fake in its place.
    static std::shared_ptr<PrinterTransport> sharedTransport();
    static void setSharedTransport(std::shared_ptr<PrinterTransport> transport);

private:
    struct Subscription;
    std::shared_ptr<PrinterTransport> transport_;
    std::unique_ptr<Subscription> subscription_;
};

} // namespace tillora

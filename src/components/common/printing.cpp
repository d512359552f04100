/*
 * Sends built receipt bytes and the drawer pulse to the stored default printer. Both entry points
 * look the printer up through defaultPrinter, which turns a failed read into a red message, and
 * hand the bytes to send, which prints over USB and reports a failed send. Every path, including a
 * failed build, a missing printer and a failed send, ends with done.succeed(), so the returned
 * future never carries an error.
 */
#include "components/common/messages.h"
#include "components/common/printing.h"

#include <QCoreApplication>

#include "controllers/async.h"
#include "kevra/future.h"
#include "receipts/receipt_configs.h"
#include "services/printer_service.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {

void notConfigured() { showNotice(QStringLiteral("No printer configured")); }

// The stored default printer; a stored map of the wrong shape is reported like a failed print.
std::optional<PrinterDevice> defaultPrinter(bool *failed) {
    *failed = false;
    // Any std::exception from reading the stored device sets *failed and shows its text. The
    // caller then knows a message is already up and skips its own no-printer notice.
    try {
        return ReceiptConfigs::getDefaultPrinterDevice();
    } catch (const std::exception &e) {
        *failed = true;
        showFailure(QStringLiteral("Could not print: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// Sends the bytes and completes after the send, with a red message when it failed.
void send(const Bytes &bytes, const PrinterDevice &device, const QString &failurePrefix, kevra::Completion<void> done) {
    // The service is held in a shared_ptr captured by the callback, so it stays alive until the
    // send has answered even though send returns at once.
    auto service = std::make_shared<PrinterService>();
    onUiThread(service->printUSB(bytes, device), [service, done, failurePrefix](QFuture<void> sent) {
        // The future completes whether or not the send failed; a failure only becomes a message
        // built from failurePrefix and the reason.
        if (const auto error = failureOf(sent)) showFailure(failurePrefix + *error);
        done.succeed();
    });
}

} // namespace

QFuture<void> printOnDefaultPrinter(QFuture<Bytes> bytes, MissingPrinterNotice notice) {
    kevra::Completion<void> done;
    onUiThread(bytes, [done, notice](QFuture<Bytes> built) {
        // A failed build ends here with its reason, and the printer is not looked up.
        if (const auto error = failureOf(built)) {
            showFailure(QStringLiteral("Could not print: %1").arg(*error));
            done.succeed();
            return;
        }
        bool failed = false;
        const std::optional<PrinterDevice> device = defaultPrinter(&failed);
        if (!device) {
            // When failed is set, defaultPrinter has already shown a message, so neither notice is
            // shown. notFound goes through showFailure, while notConfigured goes through
            // showNotice.
            if (!failed && notice == MissingPrinterNotice::notFound) showFailure(QStringLiteral("No printer found"));
            if (!failed && notice == MissingPrinterNotice::notConfigured) notConfigured();
            done.succeed();
            return;
        }
        // built.result() is read only after failureOf has found no error in the build.
        send(built.result(), *device, QStringLiteral("Could not print: "), done);
    });
    return done.future();
}

QFuture<void> openDrawer() {
    kevra::Completion<void> done;
    bool failed = false;
    const std::optional<PrinterDevice> device = defaultPrinter(&failed);
    if (!device) {
        // No pulse is built when there is no printer. A stored printer that could not be read has
        // already shown its own message.
        if (!failed) notConfigured();
        done.succeed();
        return done.future();
    }
    Bytes pulse;
    try {
        // Building the pulse can throw. Its message becomes the red text, and the future still
        // completes.
        pulse = ReceiptConfigs::getGenerator().drawerPulse();
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Could not open the drawer: %1").arg(QString::fromUtf8(e.what())));
        done.succeed();
        return done.future();
    }
    send(pulse, *device, QStringLiteral("Could not open the drawer: "), done);
    return done.future();
}

} // namespace tillora

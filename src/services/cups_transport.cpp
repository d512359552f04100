#include "services/cups_transport.h"

#include <memory>

#include <cups/cups.h>

#include "services/printer_transport.h"

namespace tillora {

namespace {

// Never let the spooler ask for a password on the terminal: that would block the UI thread.
const char *noPassword(const char *, http_t *, const char *, const char *, void *) { return nullptr; }

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

QString serverName() { return QString::fromUtf8(cupsServer()); }

Connection connectToServer() {
    cupsSetPasswordCB2(noPassword, nullptr);
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        throw PrintError(QStringLiteral("The print spooler at %1 cannot be reached: is it running?").arg(serverName()));
    return Connection(http);
}

QString lastError() {
    const char *text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("unknown spooler error");
}

[[noreturn]] void failJob(const QString &queue, const QString &reason) {
    throw PrintError(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(queue, reason));
}

} // namespace

void CupsTransport::printRaw(const QString &queue, const Bytes &bytes) {
    const QByteArray name = queue.toUtf8();
    Connection http = connectToServer();
    const int job = cupsCreateJob(http.get(), name.constData(), jobTitle, 0, nullptr);
    if (job == 0) {
        const QString reason = lastError();
        // The spooler answers a missing queue with a bare 404, which libcups words as a file error.
        cups_dest_t *dest = cupsGetNamedDest(http.get(), name.constData(), nullptr);
        if (!dest) failJob(queue, QStringLiteral("there is no such print queue"));
        cupsFreeDests(1, dest);
        failJob(queue, reason);
    }

    auto abandon = [&](const QString &reason) {
        const QString why = reason; // read before the cancel overwrites the last error
        http.reset();
        if (Connection again = Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                                       1, 5000, nullptr)))
            cupsCancelJob2(again.get(), name.constData(), job, 0);
        failJob(queue, why);
    };

    if (cupsStartDocument(http.get(), name.constData(), job, jobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        abandon(lastError());
    if (!bytes.empty() &&
        cupsWriteRequestData(http.get(), reinterpret_cast<const char *>(bytes.data()), bytes.size()) !=
            HTTP_STATUS_CONTINUE)
        abandon(lastError());
    if (cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK) abandon(lastError());
}

std::vector<PrinterDevice> CupsTransport::listQueues() {
    Connection http = connectToServer();
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    const ipp_status_t status = cupsLastError();
    std::vector<PrinterDevice> devices;
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue; // an lpoptions instance of a queue already listed
        const QString queue = QString::fromUtf8(dests[i].name);
        devices.push_back(PrinterDevice{queue, queue, PrinterConnectionType::USB, true});
    }
    cupsFreeDests(count, dests);
    // No queue at all is a normal answer; a refused or failed request is not.
    if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
        throw PrintError(QStringLiteral("The print spooler did not list its printers: %1").arg(lastError()));
    return devices;
}

} // namespace tillora

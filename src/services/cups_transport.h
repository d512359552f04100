#pragma once

#include <vector>

#include <QString>

#include "models/printer_device.h"
#include "receipts/print_style.h"

namespace tillora {

// The print spooler (CUPS) of the current server: raw jobs and the list of its queues. The calls
// are synchronous; a job hand-over takes milliseconds.
class CupsTransport {
public:
    CupsTransport() = delete;

    static constexpr const char *jobTitle = "ESC/POS Print Job";

    // One job of one raw document holding all the bytes, written in one piece. Throws PrintError
    // with the spooler's reason when the job could not be handed over.
    static void printRaw(const QString &queue, const Bytes &bytes);

    // Every queue of the server as a connected USB device named and addressed by the queue name.
    // Throws PrintError when the server cannot be asked.
    static std::vector<PrinterDevice> listQueues();
};

} // namespace tillora

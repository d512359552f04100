#pragma once

#include <optional>

#include <QString>

namespace tillora {

// How a printer is reached. NETWORK has no transport of its own: a send to one is refused.
enum class PrinterConnectionType { USB, BLE, NETWORK };

// "USB", "BLE", "NETWORK": the text stored under "defaultPrinter"/"connectionType".
QString connectionTypeText(PrinterConnectionType type);

// A printer found by discovery or read back from the stored default printer.
struct PrinterDevice {
    std::optional<QString> address; // spooler queue name (USB) or Bluetooth address
    std::optional<QString> name;    // spooler queue name (USB) or advertised local name
    PrinterConnectionType connectionType = PrinterConnectionType::USB;
    bool connected = false;         // reported by discovery; nothing reads it

    bool operator==(const PrinterDevice &) const = default;
};

} // namespace tillora

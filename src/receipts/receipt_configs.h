#pragma once

#include <optional>

#include <QString>

#include "models/printer_device.h"

#include "receipts/escpos_builder.h"

namespace tillora {

// Paper settings of the print path.
class ReceiptConfigs {
public:
    ReceiptConfigs() = delete;
    // "58mm" and "80mm" pick those widths; any other text, and no stored size, 72 mm.
    static PaperSize paperSizeFromText(const QString &stored);
    // The stored "paperSize" of the main box, "72mm" when absent.
    static PaperSize getPaperSize();
    // A fresh builder for the stored paper width.
    static EscPosBuilder getGenerator();
    // The stored "defaultPrinter" as a device: USB for "USB", BLE for "BLE", NETWORK for any other text.
    static std::optional<PrinterDevice> getDefaultPrinterDevice();
};

} // namespace tillora

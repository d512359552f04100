#include "receipts/receipt_configs.h"

#include "configs/main_db.h"
#include "db/print_db.h"

namespace tillora {

PaperSize ReceiptConfigs::paperSizeFromText(const QString &stored) {
    if (stored == QLatin1String("58mm")) return PaperSize::mm58;
    if (stored == QLatin1String("80mm")) return PaperSize::mm80;
    return PaperSize::mm72;
}

PaperSize ReceiptConfigs::getPaperSize() {
    return paperSizeFromText(PrintDB::getPaperSize());
}

EscPosBuilder ReceiptConfigs::getGenerator() { return EscPosBuilder(getPaperSize()); }

std::optional<PrinterDevice> ReceiptConfigs::getDefaultPrinterDevice() {
    const std::optional<StoredPrinter> stored = PrintDB::getDefaultPrinter();
    if (!stored) return std::nullopt;
    PrinterDevice device;
    if (!stored->name.isNull()) device.name = stored->name;
    if (!stored->address.isNull()) device.address = stored->address;
    // Anything but the two transports we have is kept as NETWORK, which the send refuses with a
    // clear message rather than trying it over Bluetooth.
    if (stored->connectionType == QLatin1String("USB"))
        device.connectionType = PrinterConnectionType::USB;
    else if (stored->connectionType == QLatin1String("BLE"))
        device.connectionType = PrinterConnectionType::BLE;
    else
        device.connectionType = PrinterConnectionType::NETWORK;
    return device;
}

} // namespace tillora

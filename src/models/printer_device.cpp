/*
 * Gives the stored text name of each printer connection type; a value outside the enumeration gets
 * empty text.
 */
#include "models/printer_device.h"

namespace tillora {

QString connectionTypeText(PrinterConnectionType type) {
    switch (type) {
    case PrinterConnectionType::USB: return QStringLiteral("USB");
    case PrinterConnectionType::BLE: return QStringLiteral("BLE");
    case PrinterConnectionType::NETWORK: return QStringLiteral("NETWORK");
    }
    return {};
}

} // namespace tillora

#include "receipts/receipt_configs.h"

#include "configs/main_db.h"

namespace tillora {

PaperSize ReceiptConfigs::paperSizeFromText(const QString &stored) {
    if (stored == QLatin1String("58mm")) return PaperSize::mm58;
    if (stored == QLatin1String("80mm")) return PaperSize::mm80;
    return PaperSize::mm72;
}

PaperSize ReceiptConfigs::getPaperSize() {
    return paperSizeFromText(settings::stringOr("paperSize", QStringLiteral("72mm")));
}

EscPosBuilder ReceiptConfigs::getGenerator() { return EscPosBuilder(getPaperSize()); }

} // namespace tillora

// Placeholder bodies so callers link while the receipt sections are being written.
#include <stdexcept>

#include "kevra/future.h"
#include "receipts/receipt_configs.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_sections.h"
#include "receipts/sales_report_receipt_controller.h"

namespace tillora {
namespace {
// Every future-returning placeholder below fails with the same runtime_error, so a caller that
// waits on receipt bytes gets an error rather than an empty receipt.
template <typename T> QFuture<T> notYet() { return kevra::failedFuture<T>(std::runtime_error("Receipts are not built yet")); }
}
QFuture<Bytes> ReceiptController::generateReceiptBytes(const std::optional<QString> &, const std::optional<QString> &,
                                                       const std::optional<QString> &, const std::vector<BillItemModel> &,
                                                       OrderType, double, double, double, const QString &,
                                                       const ReceiptOptions &) { return notYet<Bytes>(); }
// Returns no bytes, so appending this row adds nothing to a receipt.
Bytes singleRowItem(EscPosBuilder &, const BillItemModel &) { return {}; }
Bytes centerText(EscPosBuilder &, const QString &, const CenterTextStyle &) { return {}; }
// An empty line of text; centring it still goes through the builder as usual.
QString vendorAddressLine() { return {}; }
QFuture<Bytes> SalesReportReceiptController::generateSalesReport(const std::vector<BillModel> &, const QString &,
                                                                 const QDateTime &, const QString &) { return notYet<Bytes>(); }
// The cache never holds anything here: get always misses, and set and clear do nothing.
std::optional<Bytes> PrintImageCache::get(const QString &) { return std::nullopt; }
void PrintImageCache::set(const QString &, const Bytes &) {}
void PrintImageCache::clear() {}
QFuture<Bytes> shopDetailImageBytes() { return notYet<Bytes>(); }
QFuture<Bytes> taxDetailsImageBytes() { return notYet<Bytes>(); }
QFuture<Bytes> rowTitleArabic() { return notYet<Bytes>(); }
QFuture<Bytes> billCalculationImage(const QString &, const QString &, const QString &, const QString &, const QString &,
                                    const QString &, double) { return notYet<Bytes>(); }
// Already finished, so code that waits on the fixed sections goes on at once.
QFuture<void> cachePrintItems() { return kevra::readyFuture(); }
// The locator is dropped, so no logo file is ever looked up.
void setLogoFileLocator(LogoFileLocator) {}
// No default printer is ever reported.
std::optional<PrinterDevice> ReceiptConfigs::getDefaultPrinterDevice() { return std::nullopt; }
}

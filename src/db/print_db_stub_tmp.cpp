// Placeholder bodies so callers link while the print settings are being written.
#include "db/print_db.h"
#include "kevra/future.h"

namespace tillora {
// Every body returns at once and never touches the store: reads give the header's answers for an
// absent value, and saves give futures that are already complete.
std::optional<StoredPrinter> PrintDB::getDefaultPrinter() { return std::nullopt; }
QFuture<void> PrintDB::saveDefaultPrinter(const QString &, const QString &, const QString &) { return kevra::readyFuture(); }
QString PrintDB::getPaperSize() { return QStringLiteral("72mm"); }
QFuture<void> PrintDB::savePaperSize(const QString &) { return kevra::readyFuture(); }
bool PrintDB::getOpenDrawerAfterPrint() { return false; }
QFuture<void> PrintDB::saveOpenDrawerAfterPrint(bool) { return kevra::readyFuture(); }
QString PrintConfigs::paperSize() { return QStringLiteral("80mm"); }
}

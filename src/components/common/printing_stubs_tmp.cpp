// Placeholder bodies so callers link while printing is being written.
#include "components/common/printing.h"
#include "kevra/future.h"

namespace tillora {
QFuture<void> printOnDefaultPrinter(QFuture<Bytes>, MissingPrinterNotice) { return kevra::readyFuture(); }
QFuture<void> openDrawer() { return kevra::readyFuture(); }
}

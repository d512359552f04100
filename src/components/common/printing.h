#pragma once

#include <QFuture>

#include "receipts/print_style.h"

namespace tillora {

// What to say when no default printer is stored.
enum class MissingPrinterNotice {
    notFound,      // "No printer found" in red: checkout print, reprint, daily report
    notConfigured, // "No printer configured" in orange: save-order prints
};

// Waits for the built bytes, then sends them to the stored default printer. A failed build or send
// shows a red message with the reason; the returned future completes after the send (or the
// message) and never fails, so callers may ignore it.
QFuture<void> printOnDefaultPrinter(QFuture<Bytes> bytes, MissingPrinterNotice notice);

// The counter's "Open Drawer": the drawer pulse to the default printer ("No printer configured"
// in orange when none is stored).
QFuture<void> openDrawer();

} // namespace tillora

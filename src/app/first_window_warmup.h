#pragma once

#include <QFuture>

namespace tillora {

// Before its first paint the start window scanned the installed fonts (fontconfig), matched the
// faces it speaks in and decoded the logo, all in one stretch of the UI thread: 15-20 ms on a quiet
// machine and 40-70 ms on a busy one, where reading fontconfig's caches, the font files and the
// image plugins waits its turn. This does that work on two workers; what it leaves (the font
// database, each family's match and fallbacks, the decoded logo, the pages read) serves every
// thread. Call after installAssets(). The future settles on the UI thread and never fails: what
// could not be loaded here is loaded where it is first used, as before.
QFuture<void> loadFirstWindowOnWorker();

} // namespace tillora

#pragma once

#include <QFuture>

namespace tillora {

// What the first window loads from disk, each on a worker of its own. Both settle on the UI thread
// and never fail: what could not be loaded here is loaded where it is first used, as before.
struct FirstWindowLoads {
    QFuture<void> logo;  // the decoded logo (shell::logoImage), which building the start window needs
    QFuture<void> faces; // the installed fonts scanned, the start window's faces matched: its layout and paint need them
};

// Before its first paint the start window scanned the installed fonts (fontconfig), matched the
// faces it speaks in and decoded the logo, all in one stretch of the UI thread: 15-20 ms on a quiet
// machine and 40-70 ms on a busy one, where reading fontconfig's caches, the font files and the
// image plugins waits its turn. This starts that work on two workers; what it leaves (the font
// database, each family's match and fallbacks, the decoded logo, the pages read) serves every
// thread. Call after installAssets().
FirstWindowLoads loadFirstWindowOnWorkers();

} // namespace tillora

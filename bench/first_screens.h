#pragma once

#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/assets.h"
#include "app/date_formats_warmup.h"
#include "app/my_app.h"
#include "controllers/app_context.h"
#include "screens/main/index_page.h"
#include "screens/main/splash.h"

namespace tillora::bench {

// What the program has done before a user opens any tab but the counter: its theme, font families
// and date formats set up at its start, the sign-in screen painted, then, after the PIN, the index
// page with the counter, its first tab. The toolkit's first costs (the font database, each font and
// style's first use, the style's own icons) fall there in the program, not on the tab a bench times.
// Call with the boxes open and, where the counter should find it, the catalogue read.
inline void showFirstScreens(RootNavigator &navigator) {
    installAssets();
    loadDateFormatsOnWorker();
    MyApp::applyTheme();
    struct PaintSeen : QObject {
        QWidget *root = nullptr;
        bool painted = false;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && root &&
                (watched == root || root->isAncestorOf(static_cast<QWidget *>(watched))))
                painted = true;
            return false;
        }
    } seen;
    qApp->installEventFilter(&seen);
    for (QWidget *page : {static_cast<QWidget *>(new Splash), static_cast<QWidget *>(new IndexPage)}) {
        seen.root = page;
        seen.painted = false;
        navigator.replaceAll(page);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!seen.painted && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents();
        // The page replaced goes, as it would in the program's event loop.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->removeEventFilter(&seen);
    // What the sign-in and the counter started (the receipt sections drawn, the logo looked for)
    // ends before a hand reaches for the next tab.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace tillora::bench

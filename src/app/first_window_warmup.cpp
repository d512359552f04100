#include "app/first_window_warmup.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QThreadPool>

#include "components/common/theme.h"
#include "kevra/future.h"
#include "screens/main/shell_style.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

// The body face of the start window and the display face of the sign-in screen, regular and
// heavy. The first match scans the installed fonts; a face's match and fallbacks are then kept
// for every thread, and its file has been read.
void loadFaces() {
    const QString sample = QStringLiteral("Opening the shop's data...");
    for (const QFont &font : {QGuiApplication::font(), theme::displayFont(16, QFont::Normal), theme::displayFont(16, 800)})
        (void)QFontMetricsF(font).horizontalAdvance(sample);
}

template <typename F>
QFuture<void> loadOnWorker(F load) {
    kevra::Completion<void> done;
    done.follow(runOnWorker(*QThreadPool::globalInstance(), [load] {
        try {
            load();
        } catch (...) {
            // Nothing here is needed: the first window loads what is missing itself.
        }
    }));
    return done.future();
}

} // namespace

FirstWindowLoads loadFirstWindowOnWorkers() {
    // The logo first: it is needed first, and its worker is free sooner.
    FirstWindowLoads loads;
    loads.logo = loadOnWorker([] { (void)shell::logoImage(); });
    loads.faces = loadOnWorker(loadFaces);
    return loads;
}

} // namespace tillora

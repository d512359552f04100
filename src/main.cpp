#include <cstdio>
#include <exception>

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>

#include "app/assets.h"
#include "app/my_app.h"
#include "app/numeric_locale.h"
#include "app/startup_failure.h"
#include "controllers/app_context.h"
#include "controllers/main_controller.h"
#include "db/open_boxes.h"
#include "db/sales_archiver.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/box/kevra_x.h"
#include "kevra/future.h"
#include "services/crash_reporter.h"
#include "services/entry_initialization.h"
#include "utils/clock.h"

namespace {

// For tests and screenshots, once the first screen is up: TILLORA_ANNOUNCE_START=1 names it on
// stdout, TILLORA_GRAB=file.png saves the window, TILLORA_EXIT_AFTER_START=1 names it and quits.
void scheduleTestHooks(tillora::MyApp &window) {
    const bool exitAfterStart = qEnvironmentVariableIntValue("TILLORA_EXIT_AFTER_START") != 0;
    const bool announce = exitAfterStart || qEnvironmentVariableIntValue("TILLORA_ANNOUNCE_START") != 0;
    const QString grabPath = qEnvironmentVariable("TILLORA_GRAB");
    if (!announce && grabPath.isEmpty()) return;
    QPointer<tillora::MyApp> w(&window);
    QTimer::singleShot(0, &window, [w, exitAfterStart, announce, grabPath] {
        if (!w) return;
        if (!grabPath.isEmpty()) w->grab().save(grabPath);
        if (!announce) return;
        const QWidget *page = w->navigator() ? w->navigator()->current() : nullptr;
        std::printf("tillora: showing %s\n", page ? page->metaObject()->className() : "nothing");
        std::fflush(stdout);
        if (exitAfterStart) QCoreApplication::quit();
    });
}

} // namespace

int main(int argc, char **argv) {
    tillora::cacheLocalTimeZone();
    // 1. The toolkit first: folders and windows need it.
    QApplication app(argc, argv);
    tillora::useCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Tillora"));
    QApplication::setApplicationVersion(QStringLiteral(TILLORA_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tillora::installAssets();
    tillora::installReceiptLogoLocator();

    std::unique_ptr<tillora::MyApp> window;
    try {
        // 2-3. The documents folder wins: every box file lives there.
        kevra::Kevra().init(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        kevra::await(kevra::KevraX::initInDocuments());
        // 4. The thirteen boxes, one after another.
        kevra::await(tillora::openAllBoxes(kevra::Kevra()));
        // 5-6. The window's smallest size is fixed by MyApp; the controller reads its settings now.
        tillora::MainController::registerInContext();
        // 7. Bills of earlier months move to the archive before anyone signs in. A run that fails
        // (a full disk, say) must not keep the shop closed: every bill is still in one of the two
        // boxes, and the next start repeats the run.
        try {
            kevra::await(tillora::SalesArchiver::archiveOldSales());
        } catch (const std::exception &e) {
            qDebug("Archiving old sales failed, trying again at the next start: %s", e.what());
        }
        // 8. Crash reporting, then the root with the sign-in screen. Reports of earlier runs are
        // posted in the background; start-up does not wait for the network.
        auto *reporter = new tillora::CrashReporter(tillora::CrashReporter::buildOptions(), &app);
        try {
            reporter->install();
            reporter->sendPending();
        } catch (const std::exception &e) {
            // A missing report folder is no reason to keep the shop closed.
            qDebug("Crash reporting is off: %s", e.what());
        }
        window = std::make_unique<tillora::MyApp>();
    } catch (...) {
        tillora::reportStartupFailure(tillora::startupFailureMessage(std::current_exception()));
        return 1;
    }
    window->resize(1280, 800);
    window->show();
    scheduleTestHooks(*window);
    return app.exec();
}

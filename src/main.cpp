#include <cstdio>
#include <exception>
#include <memory>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>

#include "app/assets.h"
#include "app/date_formats_warmup.h"
#include "app/first_window_warmup.h"
#include "app/my_app.h"
#include "app/numeric_locale.h"
#include "app/start_window.h"
#include "app/startup_failure.h"
#include "app/ui_block_probe.h"
#include "controllers/app_context.h"
#include "controllers/main_controller.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "db/sales_archiver.h"
#include "kevra/engine.h"
#include "kevra/future.h"
#include "services/crash_reporter.h"
#include "services/entry_initialization.h"
#include "utils/clock.h"

namespace {

bool announcing() {
    return qEnvironmentVariableIntValue("TILLORA_EXIT_AFTER_START") != 0 || qEnvironmentVariableIntValue("TILLORA_ANNOUNCE_START") != 0;
}

// While announcing: names the first window painted and when, counted from the program's start
// ("tillora: first paint tillora::StartWindow after 412 ms").
class FirstPaintAnnouncer : public QObject {
public:
    explicit FirstPaintAnnouncer(QElapsedTimer sinceStart, QObject *parent) : QObject(parent), sinceStart_(sinceStart) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget *window = static_cast<QWidget *>(watched)->window();
            std::printf("tillora: first paint %s after %lld ms\n", window->metaObject()->className(), sinceStart_.elapsed());
            std::fflush(stdout);
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QElapsedTimer sinceStart_;
};

// For benchmarks, TILLORA_PROBE_UI_BLOCKS=1: the longest the UI thread went without turning its
// event loop, from the moment it can turn one (right after the toolkit) to the first screen up.
class StartBlockProbe {
public:
    explicit StartBlockProbe(const QElapsedTimer &sinceStart) : from_(sinceStart.elapsed()) { probe_.start(); }
    void report() {
        const double worst = probe_.stop();
        std::printf("tillora: UI thread longest block %.1f ms, ended %.0f ms after start (probed from %lld ms to the first screen)\n",
                    worst, double(from_) + probe_.worstEndedAt(), from_);
        std::fflush(stdout);
    }

private:
    qint64 from_;
    tillora::UiBlockProbe probe_;
};

// For tests and screenshots, once the first screen is up: TILLORA_ANNOUNCE_START=1 names it on
// stdout, TILLORA_GRAB=file.png saves the window, TILLORA_EXIT_AFTER_START=1 names it and quits.
void scheduleTestHooks(tillora::MyApp &window, std::unique_ptr<StartBlockProbe> probe) {
    const bool exitAfterStart = qEnvironmentVariableIntValue("TILLORA_EXIT_AFTER_START") != 0;
    const bool announce = exitAfterStart || qEnvironmentVariableIntValue("TILLORA_ANNOUNCE_START") != 0;
    const QString grabPath = qEnvironmentVariable("TILLORA_GRAB");
    if (!announce && grabPath.isEmpty() && !probe) return;
    QPointer<tillora::MyApp> w(&window);
    QTimer::singleShot(0, &window, [w, exitAfterStart, announce, grabPath, probe = std::shared_ptr<StartBlockProbe>(std::move(probe))] {
        if (!w) return;
        if (probe) probe->report();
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
    QElapsedTimer sinceStart;
    sinceStart.start();
    tillora::cacheLocalTimeZone();
    // 1. The toolkit first: folders and windows need it.
    QApplication app(argc, argv);
    std::unique_ptr<StartBlockProbe> blockProbe;
    if (qEnvironmentVariableIntValue("TILLORA_PROBE_UI_BLOCKS") != 0) blockProbe = std::make_unique<StartBlockProbe>(sinceStart);
    tillora::useCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Tillora"));
    QApplication::setApplicationVersion(QStringLiteral(TILLORA_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tillora::installAssets();
    // The logo and the fonts load on workers while the theme is set and the start window is built;
    // the event loop turns while they finish, instead of the UI thread loading them in one stretch
    // with the first paint.
    const tillora::FirstWindowLoads firstWindow = tillora::loadFirstWindowOnWorkers();
    tillora::installReceiptLogoLocator();
    if (announcing()) app.installEventFilter(new FirstPaintAnnouncer(sinceStart, &app));
    tillora::MyApp::applyTheme();
    kevra::await(firstWindow.logo);
    // A start that takes more than a moment says what it is doing in a window of its own.
    tillora::StartWindow startWindow(sinceStart);
    kevra::await(firstWindow.faces);
    // No screen formats a date before sign-in: the first window's loads go first.
    tillora::loadDateFormatsOnWorker();

    std::unique_ptr<tillora::MyApp> window;
    try {
        // 2-3. The documents folder wins: every box file lives there.
        kevra::engine().init(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        kevra::await(kevra::engine().initInDocuments());
        // Boxes this large take a while to open (a busy bills box, a catalogue of hundreds of
        // thousands of products) and the bills, at a month's first start, to archive: the start
        // window comes before they open.
        constexpr qint64 kLargeBoxFiles = qint64(32) << 20;
        qint64 boxFiles = 0;
        const QDir home(kevra::engine().homePath().value_or(QString()));
        for (const QFileInfo &file : home.entryInfoList({QStringLiteral("*.kevra")}, QDir::Files)) boxFiles += file.size();
        if (boxFiles >= kLargeBoxFiles) startWindow.showNow();
        // 4. The thirteen boxes, one after another.
        kevra::await(tillora::openAllBoxes(kevra::engine()));
        // 5-6. The window's smallest size is fixed by MyApp; the controller reads its settings now.
        tillora::MainController::registerInContext();
        // 7. Bills of earlier months move to the archive before anyone signs in. A run that fails
        // (a full disk, say) must not keep the shop closed: every bill is still in one of the two
        // boxes, and the next start repeats the run.
        try {
            QElapsedTimer archiving;
            archiving.start();
            if (tillora::SalesArchiver::runIsDue() && tillora::DB::bills().length() >= tillora::StartWindow::kManyBills) {
                startWindow.showStep(QStringLiteral("Looking for bills of earlier months..."));
                startWindow.showNow();
            }
            kevra::await(tillora::SalesArchiver::archiveOldSales(
                [&startWindow](const tillora::ArchiveProgress &p) { startWindow.showProgress(p); }));
            if (announcing()) {
                std::printf("tillora: archive run took %lld ms\n", archiving.elapsed());
                std::fflush(stdout);
            }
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
        startWindow.finish();
        tillora::reportStartupFailure(tillora::startupFailureMessage(std::current_exception()));
        return 1;
    }
    window->resize(1280, 800);
    window->show();
    startWindow.finish();
    scheduleTestHooks(*window, std::move(blockProbe));
    return app.exec();
}

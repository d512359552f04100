#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "app/my_app.h"
#include "app/start_window.h"
#include "gated_file_system.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"

using namespace tillora;

namespace {

QElapsedTimer startedAgo(int ms) {
    QElapsedTimer t;
    t.start();
    QTest::qWait(ms);
    return t;
}

TEST(StartWindowTest, SaysWhatTheArchiveRunIsDoingAndHowFar) {
    const struct {
        ArchiveProgress progress;
        const char *text;
    } cases[] = {
        {{"2026-11", 41200, 100000}, "Archiving 2026-11: 41,200 of 100,000 bills"},
        {{"2026-11", 0, 100000}, "Archiving 2026-11: 0 of 100,000 bills"},
        {{"2025-02", 7, 7}, "Archiving 2025-02: 7 of 7 bills"},
        {{"", 3, 1234567}, "Archiving: 3 of 1,234,567 bills"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StartWindow::progressText(c.progress), c.text);
    }
}

TEST(StartWindowTest, AManyBillRunShowsItAtOnceAShortStartNever) {
    installAssets();
    MyApp::applyTheme();
    {
        StartWindow window(startedAgo(0));
        window.showProgress({"2026-11", 0, 10});
        EXPECT_FALSE(window.isVisible()); // a small run: no window yet
        window.showProgress({"2026-11", 0, StartWindow::kManyBills});
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.wasPainted()); // painted before the long work goes on
        window.showProgress({"2026-11", 41200, 100000});
        EXPECT_EQ(window.stepText(), "Archiving 2026-11: 41,200 of 100,000 bills");
        const QString shots = qEnvironmentVariable("TILLORA_SHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(50);
            QDir().mkpath(shots);
            window.grab().save(QDir(shots).filePath("start_window.png"));
        }
        window.finish();
        EXPECT_FALSE(window.isVisible());
    }
    {
        // Start-up that ends before the moment is up never shows the window.
        StartWindow window(startedAgo(0));
        window.finish();
        QTest::qWait(StartWindow::kShowAfterMs + 100);
        EXPECT_FALSE(window.isVisible());
    }
    {
        // One still busy after the moment does, counted from the program's start.
        StartWindow window(startedAgo(StartWindow::kShowAfterMs));
        QTest::qWait(50);
        EXPECT_TRUE(window.isVisible());
        window.finish();
    }
}

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A large box's file is read on a worker while the window is up: its busy bar goes on turning and
// a new step shows, instead of the window freezing until the box is open.
TEST(StartWindowTest, KeepsPaintingWhileALargeBoxIsRead) {
    installAssets();
    MyApp::applyTheme();
    QTemporaryDir dir;
    {
        kevra::KevraImpl writer;
        writer.init(dir.path());
        kevra::BoxPtr box = kevra::await(writer.openBox("bproducts"));
        std::vector<std::pair<kevra::Key, kevra::Value>> entries;
        for (int i = 0; i < 20000; ++i) entries.emplace_back(kevra::Key(i), kevra::Value(QString(200, QChar('p'))));
        kevra::await(box->putAll(entries));
        kevra::await(box->close());
    }
    auto files = std::make_shared<kevra::test::GatedFileSystem>("bproducts.kevra");
    kevra::KevraImpl engine;
    engine.setFileSystem(files);
    engine.init(dir.path());

    StartWindow window(startedAgo(0));
    window.showNow();
    ASSERT_TRUE(window.wasPainted());
    PaintCount bar(window.findChild<QProgressBar *>());
    PaintCount step(window.findChild<QLabel *>("startStep"));
    QFuture<kevra::BoxPtr> opening = engine.openBox("bProducts");
    QElapsedTimer waited;
    waited.start();
    while (!files->waiting() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(files->waiting()) << "the box file was not read while the event loop turned";
    const int barBefore = bar.paints;
    step.paints = 0;
    window.showStep(QStringLiteral("Opening the products..."));
    while ((bar.paints - barBefore < 3 || step.paints == 0) && files->waiting() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(files->waiting()); // all of it while the file was still being read
    EXPECT_GE(bar.paints - barBefore, 3);
    EXPECT_GT(step.paints, 0);
    EXPECT_FALSE(opening.isFinished());
    files->letThrough();
    EXPECT_EQ(kevra::await(opening)->length(), 20000u);
    window.finish();
}

} // namespace

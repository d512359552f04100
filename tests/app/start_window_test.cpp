#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "app/my_app.h"
#include "app/start_window.h"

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

} // namespace

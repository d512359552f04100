#pragma once

#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

#include "controllers/app_context.h"

namespace tillora::bench {

// The main window a screen bench runs in: 1280 x 800, the application's window and navigator,
// shown and exposed (exposed is false when the platform never exposed it).
struct BenchWindow {
    BenchWindow() {
        auto *stack = new QStackedWidget(&window);
        window.setCentralWidget(stack);
        navigator = new RootNavigator(stack, &window);
        AppContext::instance().setMainWindow(&window, navigator);
        window.resize(1280, 800);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QMainWindow window;
    RootNavigator *navigator = nullptr;
    bool exposed = false;
};

} // namespace tillora::bench

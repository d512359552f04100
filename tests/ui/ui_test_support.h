#pragma once

#include <memory>

#include <QAbstractItemView>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "controllers/app_context.h"
#include "db/dbs.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "utils/clock.h"

namespace tillora::test {

// The thirteen boxes opened fresh in a temporary folder, and a 1280 x 800 main window whose
// stacked widget is the root navigation of AppContext.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets queued deliveries, appends and deferred deletions run.
    static void settle();
    // A right-click as the desktop delivers it: the context-menu request, then settle().
    static void rightClick(QWidget *widget);
    // A click on the first row of the list whose text is title, scrolled into view; fails the test when none is.
    static void clickRow(QAbstractItemView *list, const QString &title);
    template <typename T>
    static T wait(QFuture<T> f) {
        return kevra::await(std::move(f));
    }

    QTemporaryDir dir;
    // The files the boxes are opened through, when a fixture sets them before SetUp; the real ones otherwise.
    std::shared_ptr<kevra::FileSystem> files;
    kevra::KevraImpl engine;
    std::unique_ptr<QMainWindow> window;
    QStackedWidget *stack = nullptr;
    RootNavigator *navigator = nullptr;
};

} // namespace tillora::test

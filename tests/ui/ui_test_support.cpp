#include "ui_test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>

#include "db/open_boxes.h"
#include "screens/main/screen_factories.h"

namespace tillora::test {

void UiTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    DB::resetForTesting();
    if (files) engine.setFileSystem(files);
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));

    window = std::make_unique<QMainWindow>();
    stack = new QStackedWidget(window.get());
    window->setCentralWidget(stack);
    navigator = new RootNavigator(stack, window.get());
    AppContext::instance().reset();
    AppContext::instance().setMainWindow(window.get(), navigator);
    registerScreenFactories();
    window->resize(1280, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void UiTest::TearDown() {
    settle();
    window.reset();
    AppContext::instance().reset();
    settle();
    DB::resetForTesting();
    DB::setEngine(nullptr);
    Clock::reset();
}

void UiTest::rightClick(QWidget *widget) {
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    settle();
}

void UiTest::clickRow(QAbstractItemView *list, const QString &title) {
    ASSERT_NE(list, nullptr);
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << "no row " << title.toStdString();
    list->scrollTo(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
    settle();
}

void UiTest::settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace tillora::test

#include "app/my_app.h"

#include <QApplication>
#include <QStackedWidget>
#include <QStyleFactory>

#include "app/assets.h"
#include "components/common/messages.h"
#include "components/common/focus_keeper.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"
#include "db/operation_log.h"
#include "screens/main/screen_factories.h"
#include "screens/main/splash.h"

namespace tillora {

MyApp::MyApp(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("tilloraMainWindow"));
    setWindowTitle(QStringLiteral("Tillora"));
    setMinimumSize(kMinimumSize);
    applyTheme();

    stack_ = new QStackedWidget(this);
    setCentralWidget(stack_);
    navigator_ = new RootNavigator(stack_, this);
    AppContext::instance().setMainWindow(this, navigator_);
    registerScreenFactories();
    auto *keeper = new FocusKeeper(this);
    keeper->followPages(navigator_);
    navigator_->replaceAll(new Splash(stack_));
    // What the operation log tells (a write that failed after a sale was stored, an unfinished
    // sale set aside at start-up) shows here, each once; those of the start-up come now.
    OperationLog::setNoticeReceiver([](const QString &text) { showNotice(text); });
}

MyApp::~MyApp() {
    // Nothing may reach a window that is going away.
    if (AppContext::instance().mainWindow() == this) {
        OperationLog::setNoticeReceiver(nullptr);
        AppContext::instance().setMainWindow(nullptr, nullptr);
    }
}

void MyApp::applyTheme() {
    // One style on every platform, so the brand sheet looks the same everywhere.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(theme::palette());
    // Raised buttons speak in the display font unless a screen sets its own.
    QFont buttonFont = QApplication::font();
    buttonFont.setFamily(kHeadingFontFamily);
    QApplication::setFont(buttonFont, "QPushButton");
    qApp->setStyleSheet(theme::applicationSheet());
}

} // namespace tillora

#pragma once

#include <QMainWindow>
#include <QSize>

class QStackedWidget;

namespace tillora {

class RootNavigator;

// The application root: the main window with the brand theme and the page stack, registered in
// the application context so dialogs, messages and route changes work from anywhere. Its home
// screen is the staff sign-in screen.
class MyApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{1200, 700};

    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    RootNavigator *navigator() const { return navigator_; }

    // Sets the brand palette and style sheet for the whole application.
    static void applyTheme();

private:
    QStackedWidget *stack_ = nullptr;
    RootNavigator *navigator_ = nullptr;
};

} // namespace tillora

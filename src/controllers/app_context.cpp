/*
 * Implements the main window's page stack and the process-wide AppContext. Pages are owned by the
 * stack and deleted with deleteLater once removed.
 */
#include "controllers/app_context.h"

namespace tillora {

RootNavigator::RootNavigator(QStackedWidget *stack, QObject *parent) : QObject(parent), stack_(stack) {}

void RootNavigator::push(QWidget *page) {
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    emit pageChanged(page);
}

void RootNavigator::pop() {
    // The last page is never popped, so the window always keeps one.
    if (stack_->count() < 2) return;
    QWidget *top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    // Deleted later, so a pop called from the page's own slot returns before the page goes.
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
    emit pageChanged(stack_->currentWidget());
}

void RootNavigator::replaceAll(QWidget *page) {
    // Taking index 0 each time empties the stack whatever its size.
    while (stack_->count() > 0) {
        QWidget *w = stack_->widget(0);
        stack_->removeWidget(w);
        w->deleteLater();
    }
    push(page);
}

// stack_ is a QPointer: once the stack widget is deleted, these give null and 0.
QWidget *RootNavigator::current() const { return stack_ ? stack_->currentWidget() : nullptr; }
int RootNavigator::depth() const { return stack_ ? stack_->count() : 0; }

AppContext &AppContext::instance() {
    static AppContext context;
    return context;
}

void AppContext::setMainWindow(QWidget *window, RootNavigator *navigator) {
    mainWindow_ = window;
    navigator_ = navigator;
}

void AppContext::reset() {
    // Dropping the shared pointers destroys the registered objects that nothing else holds.
    objects_.clear();
    mainWindow_ = nullptr;
    navigator_ = nullptr;
}

} // namespace tillora

#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace tillora {

// The page stack of the main window. Replacing all routes swaps the whole stack for one page, so
// there is no way back to what was shown before.
class RootNavigator : public QObject {
    Q_OBJECT
public:
    explicit RootNavigator(QStackedWidget *stack, QObject *parent = nullptr);

    // Shows page on top of the stack; the stack owns it.
    void push(QWidget *page);
    // Removes the top page (when there are two or more) and deletes it.
    void pop();
    // Deletes every page and shows this one alone.
    void replaceAll(QWidget *page);
    QWidget *current() const;
    int depth() const;
    QStackedWidget *stack() const { return stack_; }

signals:
    void pageChanged(QWidget *page);

private:
    QPointer<QStackedWidget> stack_;
};

// Application-wide objects looked up by type, the main window and its navigator. Dialogs and
// messages are parented to the main window, so they work from any screen and outlive it.
class AppContext {
public:
    static AppContext &instance();

    template <typename T>
    void put(std::shared_ptr<T> object) {
        objects_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(object));
    }
    template <typename T>
    T *find() const {
        auto it = objects_.find(std::type_index(typeid(T)));
        return it == objects_.end() ? nullptr : static_cast<T *>(it->second.get());
    }
    // Throws std::logic_error when nothing of that type was put.
    template <typename T>
    T &get() const {
        if (T *t = find<T>()) return *t;
        throw std::logic_error(std::string("AppContext: nothing registered for ") + typeid(T).name());
    }
    template <typename T>
    void remove() {
        objects_.erase(std::type_index(typeid(T)));
    }

    void setMainWindow(QWidget *window, RootNavigator *navigator);
    // The main window, or null before start-up made it (dialogs then have no parent).
    QWidget *mainWindow() const { return mainWindow_; }
    RootNavigator *navigator() const { return navigator_; }

    // Forgets everything (tests build a fresh application per case).
    void reset();

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
    QPointer<QWidget> mainWindow_;
    QPointer<RootNavigator> navigator_;
};

} // namespace tillora

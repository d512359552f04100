#pragma once

#include <QPointer>
#include <QWidget>

namespace tillora {

class FocusMark;
class RootNavigator;

// Keeps the keyboard focus where the user put it. Qt hands the focus on by itself when the focused
// widget is hidden, disabled or its window comes back (the next widget in the chain, usually the
// first button of the window: "Sync"); such a move is sent back to the widget the user chose last,
// or, when that is gone, to the main area of what is shown (the topmost open overlay dialog, else
// the current page's focus home). While an overlay dialog is open the focus stays inside it, so
// Escape keeps closing it. A move the user makes (a click, Tab, a field focused by a screen) is
// left as it is; buttons are reached with Tab but a click does not leave the focus on them. Every
// focused control gets a visible mark in the brand look.
class FocusKeeper : public QObject {
    Q_OBJECT
public:
    // One per application; installs itself as the application's event filter.
    explicit FocusKeeper(QObject *parent = nullptr);
    ~FocusKeeper() override;

    // The keeper of the running application, or null.
    static FocusKeeper *instance();

    // After every page change of the navigator the focus goes to the new page's focus home.
    void followPages(RootNavigator *navigator);

    // The widget the user chose last (null when it is gone).
    QWidget *lastChosen() const { return lastChosen_; }
    // The mark drawn around the focused control (for tests and galleries).
    FocusMark *mark() const { return mark_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    void redirect(QWidget *target);

    QPointer<QWidget> lastChosen_;
    QPointer<FocusMark> mark_;
    bool tabbing_ = false;
    bool redirecting_ = false;
};

// Marks widget as the main area of its page: where the focus goes when nothing the user chose can
// keep it (the counter's cart). It takes the focus on a click, so clicking it takes the focus off a field.
void setFocusHome(QWidget *widget);

// Where the focus goes when nothing chosen can keep it, in window: inside the topmost open overlay
// dialog, else the current page's focus home, else the current page itself.
QWidget *focusHomeIn(QWidget *window);

// Moves the focus home, unless the user's choice is still shown (after a page change: later, once
// the new page is laid out).
void returnFocusHome(QWidget *window);

// A frame in the brand colour drawn over the focused control, which it never takes clicks from.
class FocusMark : public QWidget {
    Q_OBJECT
public:
    explicit FocusMark(QWidget *parent = nullptr);
    // Follows target (none hides the mark).
    void follow(QWidget *target);
    QWidget *target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QPointer<QWidget> target_;
};

} // namespace tillora

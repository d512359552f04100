/*
 * Wraps a child above a 20-high spacer and fixes its width to 30 percent of its top-level window.
 * It watches that window's resizes through an event filter, and re-checks which window it sits in
 * each time it is shown.
 */
#include "components/common/form_item.h"

#include <algorithm>

#include <QEvent>
#include <QVBoxLayout>

#include "components/common/text.h"

namespace tillora {

FormItem::FormItem(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(child_);
    column->addWidget(br(20, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Checked on show because the widget may have been reparented into another window since it was
// built.
void FormItem::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    followWindow();
}

// Moves the resize filter to the current window; a window 1000 wide gives a width of 300, and the
// width is never below 1.
void FormItem::followWindow() {
    QWidget *top = window();
    if (top != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = top;
        // A FormItem that is itself the window keeps its width and watches nothing.
        if (top != this) top->installEventFilter(this);
    }
    if (window_ && window_ != this) setFixedWidth(std::max(1, int(window_->width() * 0.3)));
}

bool FormItem::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::Resize) followWindow();
    return QWidget::eventFilter(watched, event);
}

FormItem *formItem(QWidget *child, QWidget *parent) { return new FormItem(child, parent); }

} // namespace tillora

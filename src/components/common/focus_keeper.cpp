#include "components/common/focus_keeper.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "components/common/overlay_dialog.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

namespace {

const char *const kFocusHome = "tilloraFocusHome";

FocusKeeper *&current() {
    static FocusKeeper *keeper = nullptr;
    return keeper;
}

// The overlay dialog drawn last over window that is still open.
OverlayDialog *topmostDialog(QWidget *window) {
    if (!window) return nullptr;
    OverlayDialog *top = nullptr;
    for (QObject *child : window->children())
        if (auto *dialog = qobject_cast<OverlayDialog *>(child); dialog && dialog->isVisible() && !dialog->isFinished())
            top = dialog;
    return top;
}

OverlayDialog *dialogOf(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(const_cast<QWidget *>(w))) return dialog;
    return nullptr;
}

bool canHold(const QWidget *widget) {
    if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
    const OverlayDialog *dialog = dialogOf(widget);
    return !dialog || !dialog->isFinished();
}

bool isButton(const QWidget *w) { return qobject_cast<const QAbstractButton *>(w) != nullptr; }

// The first widget inside dialog that Tab would reach (buttons too when withButtons), or the
// dialog itself: a Space must not press a button nobody chose.
QWidget *firstFocusable(OverlayDialog *dialog, bool withButtons = false) {
    for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if (dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && canHold(w) && (withButtons || !isButton(w)))
            return w;
    return dialog;
}

bool isTextField(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Fields and boxes whose own sheet draws their focus (the brand border of the application sheet).
bool drawsOwnFocus(const QWidget *w) {
    if (w->property("ownFocusMark").toBool()) return true;
    if (auto *edit = qobject_cast<const QLineEdit *>(w)) return edit->hasFrame();
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// The page the navigator shows in window, or null.
QWidget *currentPage(QWidget *window) {
    RootNavigator *navigator = AppContext::instance().navigator();
    QWidget *page = navigator ? navigator->current() : nullptr;
    return page && page->window() == window ? page : nullptr;
}

bool isTab(const QKeyEvent *key) { return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab; }

} // namespace

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent) {
    current() = this;
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::onFocusChanged);
}

FocusKeeper::~FocusKeeper() {
    qApp->removeEventFilter(this);
    if (mark_) delete mark_.data();
    if (current() == this) current() = nullptr;
}

FocusKeeper *FocusKeeper::instance() { return current(); }

void FocusKeeper::followPages(RootNavigator *navigator) {
    connect(navigator, &RootNavigator::pageChanged, this, [navigator] {
        if (navigator->stack()) returnFocusHome(navigator->stack()->window());
    });
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event) {
    // A button is reached with Tab but never keeps the focus from a click: a later Space (or the
    // Enter of a scan) must not press it again.
    if (event->type() == QEvent::Polish)
        if (auto *button = qobject_cast<QAbstractButton *>(watched); button && button->focusPolicy() == Qt::StrongFocus)
            button->setFocusPolicy(Qt::TabFocus);
    if (event->type() == QEvent::KeyPress && isTab(static_cast<QKeyEvent *>(event)) && !tabbing_) {
        // The focus moves Tab makes happen while this press is delivered.
        tabbing_ = true;
        QTimer::singleShot(0, this, [this] { tabbing_ = false; });
    }
    if (event->type() != QEvent::FocusIn || redirecting_ || !watched->isWidgetType()) return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != QApplication::focusWidget()) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();

    // An open dialog keeps the focus: Escape must still reach it.
    if (OverlayDialog *dialog = topmostDialog(widget->window()); dialog && widget != dialog && !dialog->isAncestorOf(widget)) {
        // Tab past the last control starts again at the first.
        if (tabbing_) redirect(firstFocusable(dialog, true));
        else if (lastChosen_ && dialog->isAncestorOf(lastChosen_) && canHold(lastChosen_)) redirect(lastChosen_);
        else redirect(firstFocusable(dialog));
        return false;
    }
    const bool handedOn = ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !tabbing_) ||
                          (reason == Qt::ActiveWindowFocusReason && widget != lastChosen_);
    if (!handedOn) {
        lastChosen_ = widget;
        return false;
    }
    QWidget *target = canHold(lastChosen_) ? lastChosen_.data() : focusHomeIn(widget->window());
    if (target && target != widget) redirect(target);
    return false;
}

void FocusKeeper::redirect(QWidget *target) {
    redirecting_ = true;
    target->setFocus(Qt::OtherFocusReason);
    redirecting_ = false;
}

void FocusKeeper::onFocusChanged(QWidget *, QWidget *now) {
    QWidget *marked = nullptr;
    if (now && !now->isWindow() && !qobject_cast<OverlayDialog *>(now) && now->focusPolicy() != Qt::NoFocus &&
        !drawsOwnFocus(now))
        marked = now;
    if (!marked) {
        if (mark_) mark_->follow(nullptr);
        return;
    }
    if (!mark_) mark_ = new FocusMark;
    mark_->follow(marked);
}

void setFocusHome(QWidget *widget) {
    widget->setProperty(kFocusHome, true);
    if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
}

QWidget *focusHomeIn(QWidget *window) {
    if (OverlayDialog *dialog = topmostDialog(window)) return firstFocusable(dialog);
    QWidget *page = currentPage(window);
    if (!page) return window;
    // A page just put up may not be shown yet; its home takes the focus all the same.
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property(kFocusHome).toBool() && w->isVisibleTo(page) && w->isEnabled()) return w;
    return page;
}

void returnFocusHome(QWidget *window) {
    QPointer<QWidget> w(window);
    QTimer::singleShot(0, window, [w] {
        if (!w) return;
        // A field the new page or an open dialog focused on purpose keeps the focus.
        QWidget *focus = QApplication::focusWidget();
        QWidget *shown = topmostDialog(w);
        if (!shown) shown = currentPage(w);
        if (focus && shown && shown->isAncestorOf(focus) && isTextField(focus) && canHold(focus)) return;
        if (QWidget *home = focusHomeIn(w)) home->setFocus(Qt::OtherFocusReason);
    });
}

FocusMark::FocusMark(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusMark::follow(QWidget *target) {
    if (target_) target_->removeEventFilter(this);
    target_ = target;
    if (!target || !target->parentWidget()) {
        hide();
        return;
    }
    setParent(target->parentWidget());
    target->installEventFilter(this);
    place();
    show();
    raise();
}

void FocusMark::place() {
    if (!target_) return;
    setGeometry(target_->geometry().adjusted(-3, -3, 3, 3));
    raise();
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event) {
    if (watched == target_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize) place();
        else if (type == QEvent::Hide) hide();
        else if (type == QEvent::Show) show();
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::brand(), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Around a control, on the controls' own corner.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::radiusControl, theme::radiusControl);
}

} // namespace tillora

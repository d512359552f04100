/*
 * Shows content in a shadowed card over a scrim covering the host window, or as an
 * application-modal dialog window when there is no parent window. open() installs an
 * application-wide event filter that records mouse release times within the dialog's window.
 * done() removes that filter, restores the earlier focus, emits finished once and deletes the
 * dialog. For a hosted dialog, the last recorded release lets a ClickShield swallow the rest of a
 * double click that closed it.
 */
#include "components/common/overlay_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

namespace {

// Swallows the rest of a double click whose first click closed a dialog: the second press (and its
// release) would otherwise land on whatever lay behind the dialog. Any later press ends it.
class ClickShield : public QObject {
public:
    // Parented to the window, the shield removes itself after one double-click interval whether or
    // not it swallowed anything.
    ClickShield(QWidget *window, quint64 releaseAt) : QObject(window), window_(window), releaseAt_(releaseAt) {
        qApp->installEventFilter(this);
        QTimer::singleShot(QApplication::doubleClickInterval(), this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only mouse events for widgets in the given window are considered; all others pass.
        if (!widget || widget->window() != window_) return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonRelease) {
            if (!swallowing_) return false;
            // While swallowing, releases are eaten as well, and the shield ends once no button is
            // still held.
            if (!mouse->buttons()) finish();
            mouse->accept();
            return true;
        }
        // A press within the double-click interval of the recorded release starts swallowing. With
        // a 400 ms interval, a press 250 ms after that release is eaten, while one at 500 ms
        // passes and ends the shield.
        if (swallowing_ || mouse->timestamp() - releaseAt_ < quint64(QApplication::doubleClickInterval())) {
            swallowing_ = true;
            mouse->accept();
            return true;
        }
        // The first press outside the interval passes through and ends the shield.
        finish();
        return false;
    }

    void finish() {
        qApp->removeEventFilter(this);
        deleteLater();
    }

private:
    QWidget *window_;
    quint64 releaseAt_;
    bool swallowing_ = false;
};

} // namespace

OverlayDialog::OverlayDialog(QWidget *content, bool dismissable, QWidget *host)
    : QWidget(host ? host->window() : AppContext::instance().mainWindow()), card_(new QFrame(this)),
      content_(content), host_(parentWidget()), dismissable_(dismissable) {
    card_->setObjectName(QStringLiteral("overlayCard"));
    theme::setLook(card_, theme::Look::panel);
    auto *shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(theme::shadow(70));
    card_->setGraphicsEffect(shadow);
    auto *cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(card_, 0, Qt::AlignCenter);

    setFocusPolicy(Qt::StrongFocus);
    // With a parent, the dialog is a child covering the parent's whole area and follows its
    // resizes through the event filter. Without one, it becomes its own modal dialog window.
    if (host_) {
        // The background is not cleared by the system because paintEvent fills the scrim itself.
        setAttribute(Qt::WA_NoSystemBackground);
        host_->installEventFilter(this);
        setGeometry(host_->rect());
    } else {
        setWindowFlags(Qt::Dialog);
        setWindowModality(Qt::ApplicationModal);
        // As a window, the card fills the dialog with no margins.
        layout->setContentsMargins(0, 0, 0, 0);
        theme::setLook(this, theme::Look::surface);
    }
    hide();
}

void OverlayDialog::open() {
    // A finished dialog is already scheduled for deletion, so it is not reopened.
    if (finished_) return;
    if (host_) {
        // The geometry is taken again and the dialog raised, so the scrim covers the parent and
        // sits above siblings added since construction.
        setGeometry(host_->rect());
        raise();
    }
    // Remembered so that done() can hand the focus back.
    focusBefore_ = QApplication::focusWidget();
    // The filter is application-wide, so releases on any widget of the window are timed, not only
    // those on the dialog.
    qApp->installEventFilter(this);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::done(int result) {
    // finished_ guards the whole teardown, so a second call emits nothing.
    if (finished_) return;
    finished_ = true;
    qApp->removeEventFilter(this);
    hide();
    // Only a hosted dialog gets a shield, as the window it covered stays under the pointer.
    if (host_ && lastReleaseAt_) new ClickShield(host_->window(), *lastReleaseAt_);
    // Focus is handed back only if the earlier widget is visible.
    if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
    emit finished(result);
    deleteLater();
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    if (!host_) return;
    QPainter painter(this);
    // Only a hosted dialog paints the scrim; as a window, its look comes from the surface style.
    painter.fillRect(rect(), theme::scrim());
}

void OverlayDialog::mousePressEvent(QMouseEvent *event) {
    // Presses inside the card land on the card's children; what reaches here is the barrier.
    if (dismissable_ && !card_->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed even when the dialog cannot be dismissed, so it never reaches the
        // widgets beneath.
        if (dismissable_) reject();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    // Keeps the overlay the size of its parent on every resize.
    if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
    // Release timestamps from any widget of this window are kept for the ClickShield created in
    // done().
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window())
        lastReleaseAt_ = static_cast<QMouseEvent *>(event)->timestamp();
    return QWidget::eventFilter(watched, event);
}

} // namespace tillora

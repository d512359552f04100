/*
 * Queues messages for one window and shows them one at a time as a pill near its bottom edge. show
 * appends to the queue and calls showNext only when no pill is up. showNext builds the pill and
 * starts a single-shot timer for that message's duration, and the timeout runs finishCurrent,
 * which removes the pill and calls showNext again, so the queue drains in order. An event filter
 * on the window re-places the pill on every resize.
 */
#include "components/common/snack_messenger.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {

SnackMessenger *SnackMessenger::of(QWidget *window) {
    // Only direct children are searched. The new messenger has the window as its QObject parent,
    // which ties its lifetime to the window.
    if (auto *existing = window->findChild<SnackMessenger *>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new SnackMessenger(window);
}

SnackMessenger::SnackMessenger(QWidget *window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    // A coarse timer may fire a little early; the message must stay its full time.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SnackMessenger::finishCurrent);
    // Watching the window's events lets eventFilter re-place the pill when the window is resized.
    window->installEventFilter(this);
}

void SnackMessenger::show(const QString &message, const QColor &color, const QIcon &icon, int durationMs) {
    queue_.push_back({message, color, icon, durationMs});
    emit queued(message);
    // A message starts at once only when no pill is on screen; otherwise it waits in the queue for
    // finishCurrent.
    if (!pill_) showNext();
}

QString SnackMessenger::currentMessage() const { return label_ ? label_->text() : QString(); }

void SnackMessenger::showNext() {
    // Once the window is gone, the remaining messages stay queued and nothing is shown.
    if (queue_.empty() || !window_) return;
    Message message = std::move(queue_.front());
    queue_.pop_front();

    auto *pill = new QFrame(window_);
    pill->setObjectName(QStringLiteral("snackPill"));
    // Clicks pass through the pill to the widgets under it.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setStyleSheet(theme::groundSheet(QStringLiteral("snackPill"), message.color, theme::radiusCard));
    auto *shadow = new QGraphicsDropShadowEffect(pill);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(theme::shadow(60));
    pill->setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(18, 12, 22, 12);
    row->setSpacing(10);
    auto *icon = new QLabel(pill);
    icon->setObjectName(QStringLiteral("snackIcon"));
    // The pixmap is made at the window's device pixel ratio, so the 22-pixel icon stays sharp on
    // high-density screens.
    icon->setPixmap(icons::tinted(message.icon, theme::onFill()).pixmap(QSize(22, 22), window_->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new QLabel(message.text, pill);
    label->setObjectName(QStringLiteral("snackMessage"));
    // Plain text, so any markup in a message is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::displayFont(theme::textLabel, 500));
    label->setStyleSheet(theme::sheet(QStringLiteral("color: @onFill; background: transparent;")));
    row->addWidget(label, 1, Qt::AlignVCenter);

    pill_ = pill;
    label_ = label;
    currentColor_ = message.color;
    // place() needs pill_ to be set. It runs before show so the pill first appears at its final
    // spot.
    place();
    pill->show();
    // raise keeps the pill above sibling widgets that were added to the window after it.
    pill->raise();
    emit shown(message.text);
    // Each message restarts the single-shot timer with its own duration, and currentDurationMs
    // reports that value.
    timer_.start(message.durationMs);
}

void SnackMessenger::finishCurrent() {
    if (pill_) {
        const QString text = currentMessage();
        pill_->hide();
        // The pill is hidden at once and deleted on a later pass of the event loop.
        pill_->deleteLater();
        pill_ = nullptr;
        label_ = nullptr;
        // The text is read before label_ is cleared, because currentMessage reads it from the
        // label.
        emit hidden(text);
    }
    showNext();
}

void SnackMessenger::place() {
    if (!pill_ || !window_) return;
    // For a 1000-wide window, max(200, 952) gives 952, which is then capped at 720. For a 200-wide
    // window, the floor of 200 wins over 152.
    const int maxWidth = std::max(200, window_->width() - 48);
    pill_->setMaximumWidth(std::min(maxWidth, 720));
    pill_->adjustSize();
    const QSize size = pill_->sizeHint().boundedTo(QSize(pill_->maximumWidth(), window_->height()));
    const int width = size.width();
    // With word wrap, the label can need more height at the capped width than the size hint gives,
    // and heightForWidth covers that. The pill is centred horizontally and sits 16 pixels above
    // the bottom edge.
    const int height = std::max(size.height(), pill_->heightForWidth(width));
    pill_->setGeometry((window_->width() - width) / 2, window_->height() - height - 16, width, height);
}

bool SnackMessenger::eventFilter(QObject *watched, QEvent *event) {
    // The base result (false) lets the window handle its own resize as usual.
    if (watched == window_ && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

} // namespace tillora

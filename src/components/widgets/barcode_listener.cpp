#include "components/widgets/barcode_listener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tillora {

namespace {
bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// The one printable character a key gives, or a null QChar for modifiers, arrows and the like.
QChar characterOf(const QKeyEvent *event) {
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint()) return {};
    return text.at(0);
}
std::function<qint64()> &defaultClock() {
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

void BarcodeListener::setDefaultClock(std::function<qint64()> clockMs) { defaultClock() = std::move(clockMs); }

BarcodeListener::BarcodeListener(QObject *parent, std::function<qint64()> clockMs)
    : QObject(parent), clockMs_(std::move(clockMs)) {
    elapsed_.start();
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

BarcodeListener::~BarcodeListener() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

qint64 BarcodeListener::now() const {
    if (clockMs_) return clockMs_();
    if (defaultClock()) return defaultClock()();
    return elapsed_.elapsed();
}

bool BarcodeListener::isFirstWidgetDelivery(const QObject *watched) {
    if (!watched || !watched->isWidgetType()) return false;
    const auto *widget = static_cast<const QWidget *>(watched);
    const QWidget *focus = QApplication::focusWidget();
    return focus ? widget == focus : widget->isWindow();
}

bool BarcodeListener::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat() || !isFirstWidgetDelivery(watched)) return QObject::eventFilter(watched, event);

    if (type == QEvent::ShortcutOverride) {
        // No Enter shortcut fires for the end of a scan: the press that follows is kept back.
        if (isEnter(key) && isFresh(now())) {
            key->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    if (type == QEvent::KeyPress) {
        if (!isEnter(key)) return QObject::eventFilter(watched, event);
        swallowEnter_ = isFresh(now());
        return swallowEnter_;
    }

    // A key release.
    const qint64 at = now();
    if (isEnter(key)) {
        if (!isFresh(at)) buffer_.clear();
        const QString code = buffer_;
        const bool swallow = swallowEnter_;
        buffer_.clear();
        swallowEnter_ = false;
        if (!code.isEmpty()) emit scanned(code);
        return swallow;
    }
    const QChar c = characterOf(key);
    if (c.isNull()) return QObject::eventFilter(watched, event);
    if (!isFresh(at)) buffer_.clear();
    buffer_.append(c);
    lastKeyMs_ = at;
    return QObject::eventFilter(watched, event);
}

} // namespace tillora

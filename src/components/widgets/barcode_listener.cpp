/*
 * Implements the scanner listener as an application-wide event filter, installed on construction
 * and removed on destruction. A printable key press remembers the field it will type into.
 * Releases add characters to buffer_ while each comes within kMaxGapMs of the last. The Enter
 * release ends the run: it restores the remembered fields and emits scanned. A fresh Enter is
 * consumed at ShortcutOverride, press and release. now() uses the instance clock, then the shared
 * default clock, then the elapsed timer.
 */
#include "components/widgets/barcode_listener.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

namespace tillora {

namespace {
bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// The one printable character a key gives, or a null QChar for modifiers, arrows and the like.
QChar characterOf(const QKeyEvent *event) {
    const QString text = event->text();
    // Multi-character texts and non-printable characters give a null QChar, so they neither extend
    // a run nor make a field be remembered.
    if (text.size() != 1 || !text.at(0).isPrint()) return {};
    return text.at(0);
}
std::function<qint64()> &defaultClock() {
    // A function-local static, empty by default, so now() falls through to the timer until
    // setDefaultClock fills it.
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

void BarcodeListener::setDefaultClock(std::function<qint64()> clockMs) { defaultClock() = std::move(clockMs); }

BarcodeListener::BarcodeListener(QObject *parent, std::function<qint64()> clockMs)
    : QObject(parent), clockMs_(std::move(clockMs)) {
    // Started here, so the fallback clock counts from this listener's construction.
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
    // With a focus widget, only deliveries to it count; with none, only the window's delivery
    // counts. Objects that are not widgets never count.
    return focus ? widget == focus : widget->isWindow();
}

bool BarcodeListener::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Auto-repeated keys are ignored, so a held key adds nothing to a scan.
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
        if (!isEnter(key)) {
            // The field is read before the character reaches it; a key after a pause starts a new run.
            if (!characterOf(key).isNull()) {
                // After a pause, the remembered fields of the old run are dropped, so the new run
                // remembers them as they are now. buffer_ itself is reset at the release.
                if (!isFresh(now())) before_.clear();
                rememberField(watched);
            }
            return QObject::eventFilter(watched, event);
        }
        // The press decision is stored so the matching release returns the same answer.
        swallowEnter_ = isFresh(now());
        return swallowEnter_;
    }

    // A key release.
    const qint64 at = now();
    if (isEnter(key)) {
        // Example: last character released at 1000 ms and Enter released at 1150 ms: 150 > 100, so
        // the buffer is dropped. Nothing is restored and nothing is emitted.
        if (!isFresh(at)) buffer_.clear();
        const QString code = buffer_;
        const bool swallow = swallowEnter_;
        buffer_.clear();
        swallowEnter_ = false;
        // The fields are restored before the emit, so handlers of scanned see them as they were
        // before the scan.
        if (!code.isEmpty()) restoreFields();
        before_.clear();
        if (!code.isEmpty()) emit scanned(code);
        return swallow;
    }
    const QChar c = characterOf(key);
    if (c.isNull()) return QObject::eventFilter(watched, event);
    // Runs are timed between releases. Releases at 0, 30 and 60 ms gather three characters; a
    // release at 200 ms starts over with one.
    if (!isFresh(at)) buffer_.clear();
    buffer_.append(c);
    lastKeyMs_ = at;
    return QObject::eventFilter(watched, event);
}

void BarcodeListener::rememberField(QObject *watched) {
    // Only the first character of a run reaching a field saves it, so the saved text is from
    // before the scan. Widgets of other kinds are not remembered.
    for (const FieldBefore &f : before_)
        if (f.field == watched) return;
    FieldBefore f;
    f.field = watched;
    if (auto *line = qobject_cast<QLineEdit *>(watched)) {
        f.text = line->text();
        f.cursor = line->cursorPosition();
        // selectionStart is -1 when nothing is selected, and restoreFields then restores only the
        // cursor.
        f.selectionStart = line->selectionStart();
        f.selectionLength = int(line->selectedText().size());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(watched)) {
        f.text = plain->toPlainText();
        f.cursor = plain->textCursor().position();
    } else if (auto *rich = qobject_cast<QTextEdit *>(watched)) {
        f.text = rich->toPlainText();
        f.cursor = rich->textCursor().position();
    } else {
        return;
    }
    before_.push_back(std::move(f));
}

void BarcodeListener::restoreFields() {
    for (const FieldBefore &f : before_) {
        if (!f.field) continue;
        if (auto *line = qobject_cast<QLineEdit *>(f.field.data())) {
            if (line->text() != f.text) line->setText(f.text);
            // A saved selection takes precedence over the saved cursor position.
            if (f.selectionStart >= 0) line->setSelection(f.selectionStart, f.selectionLength);
            else line->setCursorPosition(f.cursor);
            continue;
        }
        auto restoreText = [&f](auto *edit) {
            if (edit->toPlainText() != f.text) edit->setPlainText(f.text);
            QTextCursor cursor = edit->textCursor();
            // The saved position is capped at the length of the restored text.
            cursor.setPosition(std::min<int>(f.cursor, int(f.text.size())));
            edit->setTextCursor(cursor);
        };
        if (auto *plain = qobject_cast<QPlainTextEdit *>(f.field.data())) restoreText(plain);
        else if (auto *rich = qobject_cast<QTextEdit *>(f.field.data())) restoreText(rich);
    }
}

} // namespace tillora

#pragma once

#include <functional>

#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace tillora {

// A keyboard-wedge barcode scanner heard over the whole application: one event filter on the
// application sees every key release, also while a dialog or a text field has the focus. Characters
// at most 100 ms apart are gathered; a longer pause starts afresh; Enter ends the code. An Enter
// with nothing gathered is no scan. The Enter that ends a scan is kept from the focused widget, so
// it presses no dialog button and submits no field. The characters of a scan reach the focused field
// as they come (nobody can tell a scan from typing before its Enter); once the scan is recognised
// every field it typed into is put back as it was before its first character, cursor and selection
// included, before the code is reported. A person's typing (keys further apart) stays in the field.
class BarcodeListener : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxGapMs = 100;

    // clockMs: milliseconds from any fixed start (a monotonic clock when none).
    explicit BarcodeListener(QObject *parent = nullptr, std::function<qint64()> clockMs = {});
    ~BarcodeListener() override;

    // Replaces the monotonic clock of every listener made without a clock of its own (tests type
    // codes with exact gaps this way); an empty function restores it.
    static void setDefaultClock(std::function<qint64()> clockMs);

signals:
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 now() const;
    bool isFresh(qint64 at) const { return !buffer_.isEmpty() && at - lastKeyMs_ <= kMaxGapMs; }
    // A key event reaches the application filter once for the window, once for the focused widget
    // and once more for every parent it propagates to; only the first widget delivery counts.
    static bool isFirstWidgetDelivery(const QObject *watched);
    // Keeps the text of the field a character is about to reach, once per field and run of keys.
    void rememberField(QObject *watched);
    void restoreFields();

    struct FieldBefore {
        QPointer<QObject> field;
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    std::function<qint64()> clockMs_;
    QElapsedTimer elapsed_;
    QString buffer_;
    qint64 lastKeyMs_ = 0;
    bool swallowEnter_ = false;
    std::vector<FieldBefore> before_; // the fields of the current run of keys
};

} // namespace tillora

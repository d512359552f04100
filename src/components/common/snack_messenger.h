#pragma once

#include <deque>

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QFrame;
class QLabel;

namespace tillora {

// The message queue of one window: shows one pill at a time at the bottom edge, each for its
// duration, in the order the messages came.
class SnackMessenger : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 1500;

    // The window's messenger, made on first use; it lives as long as the window.
    static SnackMessenger *of(QWidget *window);

    void show(const QString &message, const QColor &color, const QIcon &icon, int durationMs = kDurationMs);

    // The pill on screen, or null.
    QFrame *currentPill() const { return pill_; }
    QString currentMessage() const;
    // The colour of the pill on screen (its severity), invalid when none.
    QColor currentColor() const { return pill_ ? currentColor_ : QColor(); }
    int pendingCount() const { return int(queue_.size()); }
    // How long the pill on screen stays.
    int currentDurationMs() const { return timer_.interval(); }

signals:
    // A message was handed over; it shows after the ones before it.
    void queued(const QString &message);
    void shown(const QString &message);
    void hidden(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Message {
        QString text;
        QColor color;
        QIcon icon;
        int durationMs;
    };
    explicit SnackMessenger(QWidget *window);
    void showNext();
    void finishCurrent();
    void place();

    QPointer<QWidget> window_;
    std::deque<Message> queue_;
    QPointer<QFrame> pill_;
    QPointer<QLabel> label_;
    QColor currentColor_;
    QTimer timer_;
};

} // namespace tillora

#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

class QFrame;

namespace tillora {

// A dialog drawn inside the main window: a dim barrier over the whole window with a white rounded
// card in the middle. It answers without a nested event loop, so it works from any screen and
// outlives the screen that opened it. Without a main window it opens as a window of its own.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // Takes ownership of content. dismissable: a tap on the barrier or Escape closes it (Rejected).
    explicit OverlayDialog(QWidget *content, bool dismissable = true, QWidget *host = nullptr);

    QFrame *card() const { return card_; }
    QWidget *content() const { return content_; }
    bool isDismissable() const { return dismissable_; }
    // A dialog waiting for its own write holds on until the write has answered.
    void setDismissable(bool dismissable) { dismissable_ = dismissable; }
    bool isFinished() const { return finished_; }

    // Shows the dialog on top of everything in its host.
    void open();
    // Closes once with the result; later calls do nothing. The dialog deletes itself afterwards.
    // The keyboard focus goes back to where it was when the dialog opened, and the second press of
    // a double click that closed it is swallowed rather than landing on what lay behind it.
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }

signals:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *card_;
    QWidget *content_;
    QPointer<QWidget> host_;
    QPointer<QWidget> focusBefore_;
    // The time stamp of the last mouse release while open: the first half of a closing double click.
    std::optional<quint64> lastReleaseAt_;
    bool dismissable_;
    bool finished_ = false;
};

} // namespace tillora

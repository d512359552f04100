#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QFuture>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

namespace tillora {

class OverlayDialog;

// One tile of the reset grid: the icon in the card's colour above the title and the subtitle.
class ResetCard : public QAbstractButton {
    Q_OBJECT
public:
    ResetCard(const QString &titleText, const QString &subtitle, const QIcon &icon, const QColor &color,
              std::function<void()> onTap, QWidget *parent = nullptr);

    QString titleText() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QColor color() const { return color_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString title_;
    QString subtitle_;
    QColor color_;
    bool hovered_ = false;
};

// The "Factory Reset" panel of the settings page: a warning and one card per reset, each behind a
// confirmation (two for the factory reset). The outcome is told in a snack message: green when
// done, red with the reason when a box could not be emptied.
class FactoryReset : public QWidget {
    Q_OBJECT
public:
    explicit FactoryReset(QWidget *parent = nullptr);

    QList<ResetCard *> cards() const { return cards_; }
    // The card with this title, or null.
    ResetCard *card(const QString &titleText) const;
    // True from the last confirmation until the reset has finished; the cards are disabled meanwhile.
    bool isBusy() const { return busy_; }

    // A dialog on the main window with the title, the message, "Cancel" and "Confirm" (red when
    // dangerous). "Confirm" closes it first and then runs onConfirm; "Cancel", Escape or a tap
    // outside only close it.
    static OverlayDialog *showConfirmation(const QString &titleText, const QString &message, bool isDangerous,
                                           std::function<void()> onConfirm);

private:
    void runReset(QFuture<void> (*reset)(), const QString &doneMessage);
    void setBusy(bool busy);

    QList<ResetCard *> cards_;
    bool busy_ = false;
};

} // namespace tillora

#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "db/sales_archiver.h"

class QLabel;
class QProgressBar;

namespace tillora {

// The window of a start that takes more than a moment: what start-up is doing and how far it has
// got ("Archiving 2026-11: 41,200 of 100,000 bills"). It shows itself a moment after the start,
// or at once when the work is known to be long, and goes when the main window comes.
class StartWindow : public QWidget {
    Q_OBJECT
public:
    // From the start of the program to the window, unless start-up has finished by then.
    static constexpr int kShowAfterMs = 400;
    // An archive run of this many bills takes more than a moment: the window shows at once.
    static constexpr size_t kManyBills = 2000;

    // `sinceStart` runs from the start of the program.
    explicit StartWindow(QElapsedTimer sinceStart, QWidget *parent = nullptr);

    void showStep(const QString &text);
    void showProgress(const ArchiveProgress &progress);
    // Shows the window now and returns once it has been painted (or after half a second).
    void showNow();
    // Start-up is over: the window goes and does not come back.
    void finish();

    QString stepText() const;
    bool wasPainted() const { return painted_; }

    static QString progressText(const ArchiveProgress &progress);

signals:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QElapsedTimer sinceStart_;
    QLabel *step_ = nullptr;
    QProgressBar *bar_ = nullptr;
    bool painted_ = false;
    bool finished_ = false;
};

} // namespace tillora

/*
 * A small fixed-size start window with the logo, a step label and a progress bar. It shows after
 * kShowAfterMs from program start, or at once when an archive of at least kManyBills bills reports
 * progress. finish() sets a flag that the timer, showProgress() and showNow() all check, and the
 * first paint emits firstPainted() once.
 */
#include "app/start_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/main/shell_style.h"

namespace tillora {

StartWindow::StartWindow(QElapsedTimer sinceStart, QWidget *parent) : QWidget(parent), sinceStart_(sinceStart) {
    setObjectName(QStringLiteral("startWindow"));
    setWindowTitle(QStringLiteral("Tillora"));
    setFixedSize(480, 180);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(14);
    column->addWidget(shell::logoPicture(56, this), 0, Qt::AlignHCenter);
    step_ = new QLabel(QStringLiteral("Opening the shop's data..."), this);
    step_->setObjectName(QStringLiteral("startStep"));
    step_->setAlignment(Qt::AlignCenter);
    column->addWidget(step_);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setRange(0, 0); // busy until there is a count to show
    column->addWidget(bar_);
    column->addStretch(1);

    // The delay counts from the program's start, not this constructor, and is zero once that time
    // has passed.
    const int wait = std::max<qint64>(0, kShowAfterMs - sinceStart_.elapsed());
    QTimer::singleShot(wait, this, [this] {
        if (!finished_ && !isVisible()) show();
    });
}

QString StartWindow::progressText(const ArchiveProgress &p) {
    // A fixed English locale groups digits the same on every machine, e.g. "12,500 of 100,000
    // bills"; an empty month is left out of the text.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString count = QStringLiteral("%1 of %2 bills")
                              .arg(english.toString(qulonglong(p.done)), english.toString(qulonglong(p.total)));
    return p.month.isEmpty() ? QStringLiteral("Archiving: %1").arg(count) : QStringLiteral("Archiving %1: %2").arg(p.month, count);
}

void StartWindow::showStep(const QString &text) { step_->setText(text); }

void StartWindow::showProgress(const ArchiveProgress &p) {
    step_->setText(progressText(p));
    // The bar counts in thousandths, so any count fits its int range.
    bar_->setRange(0, 1000);
    // 2,500 of 10,000 bills gives 250; a zero total shows an empty bar instead of dividing by
    // zero.
    bar_->setValue(p.total ? int(p.done * 1000 / p.total) : 0);
    if (p.total >= kManyBills && !finished_ && !isVisible()) showNow();
}

void StartWindow::showNow() {
    if (finished_) return;
    show();
    // The long work that follows keeps the event loop busy in stretches; the window is painted first.
    QElapsedTimer waited;
    // Events are pumped for at most 500 ms, so a window that never paints does not hold up
    // start-up.
    waited.start();
    while (!painted_ && waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void StartWindow::finish() {
    finished_ = true;
    hide();
}

QString StartWindow::stepText() const { return step_->text(); }

void StartWindow::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // Later repaints return here, so listeners hear firstPainted() only once.
    if (painted_) return;
    painted_ = true;
    emit firstPainted();
}

} // namespace tillora

#pragma once

#include <array>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QFuture>

class QLabel;
class QPushButton;
class QToolButton;

namespace tillora {

// The card of the month picker: a year switcher over a grid of the twelve months. Only the year
// and month of the three dates count.
class MonthPickerDialog : public QFrame {
    Q_OBJECT
public:
    MonthPickerDialog(const QDate &firstDate, const QDate &initialDate, const QDate &lastDate, QWidget *parent = nullptr);

    int shownYear() const { return year_; }
    // Moves the shown year by delta, kept within the years of the first and last date.
    void changeYear(int delta);

    bool isSelected(int month) const;
    bool isEnabled(int month) const;

    QToolButton *backButton() const { return back_; }
    QToolButton *forwardButton() const { return forward_; }
    QLabel *yearLabel() const { return yearLabel_; }
    QPushButton *monthButton(int month) const { return months_.at(size_t(month - 1)); }
    QPushButton *cancelButton() const { return cancel_; }

signals:
    // The first day of the tapped month at 00:00 local time.
    void chosen(const QDateTime &month);
    void cancelled();

private:
    void refresh();

    QDate first_, initial_, last_;
    int year_;
    QToolButton *back_;
    QToolButton *forward_;
    QLabel *yearLabel_;
    std::array<QPushButton *, 12> months_{};
    QPushButton *cancel_;
};

// Opens the picker over the main window (or context's window) and answers without blocking: the
// first day of the chosen month at 00:00 local time, or none when it is closed without a choice.
// Continue with whenDone; nothing waits in a local event loop.
QFuture<std::optional<QDateTime>> showMonthPicker(QWidget *context, const QDateTime &firstDate,
                                                  const QDateTime &initialDate, const QDateTime &lastDate);

} // namespace tillora

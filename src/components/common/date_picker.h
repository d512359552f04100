#pragma once

#include <optional>

#include <QDate>
#include <QFrame>
#include <QFuture>

class QCalendarWidget;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tillora {

// What a date is asked for: the bounds, the day it opens on, and whether it opens on a list of
// years before the days (for months far back).
struct DateRequest {
    QDate first;
    QDate initial;
    QDate last;
    bool yearMode = false;
};

// The card of the day picker: a calendar limited to [first, last] (behind a year list in year
// mode) and "Cancel" / "OK".
class DatePickerDialog : public QFrame {
    Q_OBJECT
public:
    explicit DatePickerDialog(const DateRequest &request, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return calendar_; }
    // The year list in year mode, else null.
    QListWidget *yearList() const { return years_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Picks the day as a person would: selects it in the calendar and presses "OK". A day outside
    // the range is clamped by the calendar.
    void choose(const QDate &day);
    // In year mode: a tap on a year, which moves the calendar there and shows it.
    void chooseYear(int year);

signals:
    void chosen(const QDate &day);
    void cancelled();

private:
    QStackedWidget *pages_;
    QListWidget *years_ = nullptr;
    QCalendarWidget *calendar_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// Opens the picker over the main window (or context's window) and answers without blocking: the
// picked day, or none when it is closed without a choice.
QFuture<std::optional<QDate>> openDatePicker(QWidget *context, const DateRequest &request);

// Asks for one day; none when the user cancels. Screens go through it so tests can answer.
class DateChooser {
public:
    virtual ~DateChooser() = default;
    virtual QFuture<std::optional<QDate>> chooseDate(QWidget *context, const DateRequest &request) = 0;

    // The chooser in use: the picker dialog unless a test installed one.
    static DateChooser &current();
    // Installs a chooser (not owned) until it is called again with null.
    static void install(DateChooser *chooser);
};

// The picker dialog (openDatePicker).
class CalendarDateChooser : public DateChooser {
public:
    QFuture<std::optional<QDate>> chooseDate(QWidget *context, const DateRequest &request) override;
};

} // namespace tillora

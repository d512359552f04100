#pragma once

#include <optional>

#include <QDate>
#include <QFrame>
#include <QFuture>

class QCalendarWidget;
class QPushButton;

namespace tillora {

// The card of the day picker: a calendar limited to [first, last] and "Cancel" / "OK".
class DatePickerDialog : public QFrame {
    Q_OBJECT
public:
    DatePickerDialog(const QDate &first, const QDate &initial, const QDate &last, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return calendar_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Picks the day as a person would: selects it in the calendar and presses "OK". A day outside
    // the range is clamped by the calendar.
    void choose(const QDate &day);

signals:
    void chosen(const QDate &day);
    void cancelled();

private:
    QCalendarWidget *calendar_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// Asks for one day between two bounds; none when the user cancels. Screens take one so tests can
// answer it themselves.
class DateChooser {
public:
    virtual ~DateChooser() = default;
    virtual QFuture<std::optional<QDate>> chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                                     const QDate &last) = 0;
};

// The day picker over the main window (openDatePicker).
class CalendarDateChooser : public DateChooser {
public:
    QFuture<std::optional<QDate>> chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                             const QDate &last) override;
};

// Opens the picker over the main window (or context's window) and answers without blocking: the
// picked day, or none when it is closed without a choice. Tests answer it through the
// DatePickerDialog they find in the window.
QFuture<std::optional<QDate>> openDatePicker(QWidget *context, const QDate &first, const QDate &initial, const QDate &last);

} // namespace tillora

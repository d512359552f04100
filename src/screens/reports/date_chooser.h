#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QFrame>
#include <QFuture>

class QCalendarWidget;
class QPushButton;

namespace tillora {

// Asks for one day between two bounds; none when the user cancels. Tests answer it themselves.
class DateChooser {
public:
    virtual ~DateChooser() = default;
    virtual QFuture<std::optional<QDate>> chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                                     const QDate &last) = 0;
};

// The card of the calendar dialog: a month calendar, "Cancel" and "OK".
class CalendarDialog : public QFrame {
    Q_OBJECT
public:
    CalendarDialog(const QDate &first, const QDate &initial, const QDate &last, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return calendar_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }

signals:
    void chosen(const QDate &date);
    void cancelled();

private:
    QCalendarWidget *calendar_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// The calendar dialog over the main window.
class CalendarDateChooser : public DateChooser {
public:
    QFuture<std::optional<QDate>> chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                             const QDate &last) override;
};

} // namespace tillora

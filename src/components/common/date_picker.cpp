/*
 * Builds the date-picking card and opens it through openPickerDialog, which turns its chosen
 * signal into a future. A calendar limited to the request's bounds sits in a stacked widget,
 * behind a list of years in year mode. "OK", or activating a day, emits chosen with that day, and
 * "Cancel" emits cancelled. DateChooser::current hands out either a static CalendarDateChooser or
 * one that a test installed, so screens ask through it instead of opening the dialog directly.
 */
#include "components/common/date_picker.h"

#include <algorithm>
#include <utility>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/picker_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

DatePickerDialog::DatePickerDialog(const DateRequest &request, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("datePicker"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("Select Date"), {.color = theme::brand(), .size = theme::textHeading}, this));

    pages_ = new QStackedWidget(this);
    // Both pages share this fixed height, so switching between the year list and the calendar does
    // not resize the card.
    pages_->setFixedHeight(280);
    calendar_ = new QCalendarWidget(pages_);
    calendar_->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar_->setDateRange(request.first, request.last);
    // The calendar refuses days outside the range but draws them like the others: grey them on the
    // pages that show them (a month page spans at most 42 days).
    QTextCharFormat refused;
    refused.setForeground(theme::textGrey());
    // This greys 42 days past each bound. If last is 15 Mar, then 16 Mar to 26 Apr are greyed,
    // which covers every month page that can show a day after the range.
    for (int i = 1; i <= 42; ++i) {
        calendar_->setDateTextFormat(request.last.addDays(i), refused);
        calendar_->setDateTextFormat(request.first.addDays(-i), refused);
    }
    calendar_->setSelectedDate(request.initial);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The locale is fixed to US English, so month and day names do not follow the system locale.
    calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    // The header's look is the application sheet's; its arrows are ours, and a weekend is a day like the others.
    for (const auto &[name, icon] : {std::pair{"qt_calendar_prevmonth", icons::chevronLeft(theme::onFill())},
                                     std::pair{"qt_calendar_nextmonth", icons::chevronRight(theme::onFill())}})
        if (auto *arrow = calendar_->findChild<QToolButton *>(QString::fromLatin1(name))) {
            arrow->setIcon(icon);
            arrow->setIconSize(QSize(20, 20));
        }
    QTextCharFormat weekday;
    weekday.setForeground(theme::textDark());
    // Saturday and Sunday get the same dark format as the other days instead of the calendar's own
    // weekend colour.
    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) calendar_->setWeekdayTextFormat(day, weekday);
    if (request.yearMode) {
        years_ = new QListWidget(pages_);
        years_->setObjectName(QStringLiteral("yearList"));
        years_->setFont(theme::displayFont(theme::textTitle, 500));
        years_->setStyleSheet(theme::sheet(QStringLiteral("QListWidget { border: none; } QListWidget::item { padding: 8px; }"
                                                          "QListWidget::item:selected { background: %1; color: @onFill;"
                                                          " border-radius: @radiusPanel; }"))
                                  .arg(theme::css(theme::brand())));
        // There is one item per year from first to last inclusive. The year is stored in UserRole,
        // so the click handler reads it without parsing the text.
        for (int y = request.first.year(); y <= request.last.year(); ++y) {
            auto *item = new QListWidgetItem(QString::number(y), years_);
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(Qt::UserRole, y);
            // Only the initial year becomes current. If it lies outside the bounds, nothing is
            // selected and the scroll below is skipped.
            if (y == request.initial.year()) years_->setCurrentItem(item);
        }
        pages_->addWidget(years_);
        connect(years_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { chooseYear(item->data(Qt::UserRole).toInt()); });
    }
    pages_->addWidget(calendar_);
    // Year mode opens on the list. The cast gives both branches of the conditional one type.
    pages_->setCurrentWidget(years_ ? static_cast<QWidget *>(years_) : calendar_);
    if (years_ && years_->currentItem()) years_->scrollToItem(years_->currentItem(), QAbstractItemView::PositionAtCenter);
    column->addWidget(pages_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textGrey(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // "OK" emits the calendar's selected date; closing the card is left to whoever listens for
    // chosen.
    ok_ = primaryButton(icons::check(), QStringLiteral("OK"), [this] { emit chosen(calendar_->selectedDate()); }, {}, this);
    ok_->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &DatePickerDialog::cancelled);
    // activated lets a double-click or Enter on a day answer without pressing "OK".
    connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate &day) { emit chosen(day); });
}

void DatePickerDialog::choose(const QDate &day) {
    calendar_->setSelectedDate(day);
    // click() runs the same lambda as a real press, so choose() takes the exact "OK" path.
    ok_->click();
}

void DatePickerDialog::chooseYear(int year) {
    const QDate shown = calendar_->selectedDate();
    // The day is cut to the length of the target month: 29 Feb 2024 moved to 2023 becomes 28 Feb
    // 2023.
    QDate moved(year, shown.month(), std::min(shown.day(), QDate(year, shown.month(), 1).daysInMonth()));
    // The date is clamped to the calendar's bounds, so a year at the edge never selects a refused
    // day. With the range ending 10 Jun 2024, 20 Aug moved into 2024 becomes 10 Jun.
    calendar_->setSelectedDate(std::clamp(moved, calendar_->minimumDate(), calendar_->maximumDate()));
    pages_->setCurrentWidget(calendar_);
}

QFuture<std::optional<QDate>> openDatePicker(QWidget *context, const DateRequest &request) {
    return openPickerDialog<QDate>(context, new DatePickerDialog(request), &DatePickerDialog::chosen);
}

namespace {
// Holds the chooser a test installed, which is not owned; null means the built-in dialog is used.
DateChooser *installed = nullptr;
}

DateChooser &DateChooser::current() {
    // A function-local static, made on the first call and used whenever nothing is installed.
    static CalendarDateChooser dialog;
    return installed ? *installed : dialog;
}

void DateChooser::install(DateChooser *chooser) { installed = chooser; }

QFuture<std::optional<QDate>> CalendarDateChooser::chooseDate(QWidget *context, const DateRequest &request) {
    return openDatePicker(context, request);
}

} // namespace tillora

#include "components/common/date_picker.h"

#include <memory>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/picker_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

DatePickerDialog::DatePickerDialog(const QDate &first, const QDate &initial, const QDate &last, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("datePicker"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("Select Date"), {.color = theme::brand(), .size = 20}, this));
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar_->setDateRange(first, last);
    calendar_->setSelectedDate(initial);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setMinimumHeight(260);
    calendar_->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: white; font-weight: 600; background: transparent; }"
                       "QCalendarWidget QAbstractItemView { selection-background-color: %1; selection-color: white; }")
            .arg(theme::css(theme::brand())));
    column->addWidget(calendar_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textGrey(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    ok_ = primaryButton(icons::check(), QStringLiteral("OK"), [this] { emit chosen(calendar_->selectedDate()); }, {}, this);
    ok_->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &DatePickerDialog::cancelled);
    connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate &day) { emit chosen(day); });
}

void DatePickerDialog::choose(const QDate &day) {
    calendar_->setSelectedDate(day);
    ok_->click();
}

QFuture<std::optional<QDate>> openDatePicker(QWidget *context, const QDate &first, const QDate &initial, const QDate &last) {
    return openPickerDialog<QDate>(context, new DatePickerDialog(first, initial, last), &DatePickerDialog::chosen);
}

QFuture<std::optional<QDate>> CalendarDateChooser::chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                                              const QDate &last) {
    return openDatePicker(context, first, initial, last);
}

} // namespace tillora

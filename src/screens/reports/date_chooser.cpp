/*
 * Asks the user for one day through a calendar shown in an OverlayDialog and returns the answer as
 * a future. CalendarDialog is the card: it emits chosen when OK is pressed or a day is activated
 * in the calendar, and cancelled when Cancel is pressed. chooseDate() turns those signals into
 * accepting or rejecting the dialog, and then into exactly one result on the future. That result
 * is the date, or empty on cancel.
 */
#include "screens/reports/date_chooser.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

CalendarDialog::CalendarDialog(const QDate &first, const QDate &initial, const QDate &last, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("calendarDialog"));
    setFixedWidth(360);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    // The calendar only offers days from first to last, and it opens on initial.
    column->addWidget(title(QStringLiteral("Select Date"), {.color = theme::brand(), .size = 20}, this));
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("calendar"));
    calendar_->setDateRange(first, last);
    calendar_->setSelectedDate(initial);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    column->addWidget(calendar_);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textGrey(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    actions->addWidget(cancel_);
    ok_ = primaryButton(icons::check(), QStringLiteral("OK"), [this] { emit chosen(calendar_->selectedDate()); }, {}, this);
    ok_->setObjectName(QStringLiteral("okButton"));
    actions->addWidget(ok_);
    column->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, &CalendarDialog::cancelled);
    // Activating a day, by double-click or Enter, answers straight away, just as OK does.
    connect(calendar_, &QCalendarWidget::activated, this, &CalendarDialog::chosen);
}

QFuture<std::optional<QDate>> CalendarDateChooser::chooseDate(QWidget *context, const QDate &first, const QDate &initial,
                                                              const QDate &last) {
    auto promise = std::make_shared<QPromise<std::optional<QDate>>>();
    promise->start();
    QFuture<std::optional<QDate>> future = promise->future();
    auto *card = new CalendarDialog(first, initial, last);
    // A null host is passed whenever the app context has a main window; context is used only when
    // it has none.
    QWidget *host = AppContext::instance().mainWindow() ? nullptr : context;
    auto *dialog = new OverlayDialog(card, true, host);
    auto answer = std::make_shared<std::optional<QDate>>();
    QPointer<OverlayDialog> guard(dialog);
    // The date is stored before accept(), because finished then fires and settle reads it. The
    // guard skips accept() if the dialog has already gone.
    QObject::connect(card, &CalendarDialog::chosen, dialog, [guard, answer](const QDate &date) {
        *answer = date;
        if (guard) guard->accept();
    });
    // Cancel leaves the answer empty, so the future resolves to no date.
    QObject::connect(card, &CalendarDialog::cancelled, dialog, &OverlayDialog::reject);
    // Answers once, also when the window goes away with the dialog still open.
    auto settle = [promise, answer] {
        // settle can be reached twice, from finished and then from destroyed. The isFinished check
        // makes sure the promise gets a single result.
        if (promise->future().isFinished()) return;
        promise->addResult(*answer);
        promise->finish();
    };
    QObject::connect(dialog, &OverlayDialog::finished, dialog, settle);
    // If the dialog is destroyed without finishing, this still resolves the future, with whatever
    // answer has been stored so far.
    QObject::connect(dialog, &QObject::destroyed, settle);
    dialog->open();
    return future;
}

} // namespace tillora

/*
 * Implements the date picker as an overlay dialog with a year list stacked in front of a day
 * calendar. pick builds the content, wires the year list so that it moves the calendar, and
 * returns right after opening the dialog. OK or activating a date fills a shared optional and
 * accepts the dialog; the finished handler then calls the answer with that date, or with nothing
 * when the dialog was rejected. current() hands out an installed picker when there is one, else a
 * function-local dialog picker.
 */
#include "screens/vat_report/date_picker.h"

#include <memory>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

namespace {

// A year list in front of a day calendar: picking a year moves the calendar there.
class DialogDatePicker : public DatePicker {
public:
    void pick(const Request &request, Answer answer) override {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("datePicker"));
        content->setFixedWidth(360);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 18, 20, 14);
        column->setSpacing(10);
        column->addWidget(text(QStringLiteral("Select date"), {.color = theme::textGrey(), .size = 13}, content));

        auto *pages = new QStackedWidget(content);
        pages->setFixedHeight(300);
        auto *years = new QListWidget(pages);
        years->setObjectName(QStringLiteral("yearList"));
        years->setFont(theme::displayFont(17, 500));
        years->setStyleSheet(QStringLiteral("QListWidget { border: none; } QListWidget::item { padding: 8px; }"
                                            "QListWidget::item:selected { background: %1; color: #ffffff;"
                                            " border-radius: 16px; }")
                                 .arg(theme::css(theme::brand())));
        // The list holds one entry per year from first.year() to last.year() inclusive, each with
        // its number in UserRole, and the initial year starts as the current entry.
        for (int y = request.first.year(); y <= request.last.year(); ++y) {
            auto *item = new QListWidgetItem(QString::number(y), years);
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(Qt::UserRole, y);
            if (y == request.initial.year()) years->setCurrentItem(item);
        }
        auto *calendar = new QCalendarWidget(pages);
        calendar->setObjectName(QStringLiteral("dayCalendar"));
        calendar->setDateRange(request.first, request.last);
        calendar->setSelectedDate(request.initial);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        pages->addWidget(years);
        pages->addWidget(calendar);
        // yearMode decides which page opens first; the calendar page is reached from the list
        // after a year is clicked.
        pages->setCurrentWidget(request.yearMode ? static_cast<QWidget *>(years) : calendar);
        if (years->currentItem()) years->scrollToItem(years->currentItem(), QAbstractItemView::PositionAtCenter);
        column->addWidget(pages);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *cancel = textButton(QStringLiteral("Cancel"), theme::brand(), content);
        QPushButton *ok = textButton(QStringLiteral("OK"), theme::brand(), content);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        column->addLayout(buttons);

        auto *dialog = new OverlayDialog(content, true);
        // The answer and the picked date sit in shared pointers so that every copied lambda
        // reaches the same objects. picked stays empty until OK or activation.
        auto shared = std::make_shared<Answer>(std::move(answer));
        auto picked = std::make_shared<std::optional<QDate>>();
        QObject::connect(years, &QListWidget::itemClicked, calendar, [calendar, pages](QListWidgetItem *item) {
            const int year = item->data(Qt::UserRole).toInt();
            const QDate shown = calendar->selectedDate();
            // The shown month and day carry over into the chosen year, with the day capped at that
            // month's length. For example, day 29 of February moved into a year whose February has
            // 28 days becomes the 28th; clamping then keeps the result within first..last.
            QDate moved(year, shown.month(), std::min(shown.day(), QDate(year, shown.month(), 1).daysInMonth()));
            moved = std::clamp(moved, calendar->minimumDate(), calendar->maximumDate());
            calendar->setSelectedDate(moved);
            pages->setCurrentWidget(calendar);
        });
        QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, calendar, picked] {
            *picked = calendar->selectedDate();
            dialog->accept();
        });
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog, picked](QDate date) {
            *picked = date;
            dialog->accept();
        });
        QObject::connect(dialog, &OverlayDialog::finished, dialog, [shared, picked](int result) {
            // Any way of closing other than acceptance, including Cancel, answers nullopt; an
            // empty answer function is never called.
            if (*shared) (*shared)(result == OverlayDialog::Accepted ? *picked : std::nullopt);
        });
        dialog->open();
    }
};

DatePicker *installed = nullptr;

} // namespace

// The fallback is a function-local static, built on first use; a non-null installed pointer takes
// precedence over it.
DatePicker &DatePicker::current() {
    static DialogDatePicker dialog;
    return installed ? *installed : dialog;
}

// The pointer is stored as given, and passing null returns to the dialog.
void DatePicker::install(DatePicker *picker) { installed = picker; }

} // namespace tillora

/*
 * Builds the month picker card and its opener. The constructor lays out a year header between back
 * and forward arrows, a divider, a four-by-three grid of month buttons and a Cancel button, then
 * calls refresh. refresh sets each button's enabled state and look for the shown year. changeYear
 * clamps the year to the years of the first and last date and refreshes. A month tap emits chosen
 * only when isEnabled holds. showMonthPicker passes a new card to openPickerDialog with chosen as
 * the answer signal.
 */
#include "components/month_picker.h"

#include <memory>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/overlay_dialog.h"
#include "components/common/picker_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

namespace {

// The four cells and three gaps of a row take 4 × 66 + 3 × 8 = 288 px. That is exactly the 320-px
// card width less the 16-px margins on each side.
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 44; // width to height 1.5
constexpr int kGap = 8;

// Counts months in one running number, so a range that crosses years is one integer comparison.
// For example, December 2023 is 2023 × 12 + 11 = 24287 and March 2024 is 2024 × 12 + 2 = 24290.
int monthIndex(int year, int month) { return year * 12 + (month - 1); }

} // namespace

MonthPickerDialog::MonthPickerDialog(const QDate &firstDate, const QDate &initialDate, const QDate &lastDate,
                                     QWidget *parent)
    : QFrame(parent), first_(firstDate), initial_(initialDate), last_(lastDate), year_(initialDate.year()) {
    setObjectName(QStringLiteral("monthPicker"));
    setFixedWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(0);

    auto arrow = [this](const QIcon &icon, const QString &name) {
        auto *button = new QToolButton(this);
        button->setIcon(icon);
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(40, 40);
        button->setAccessibleName(name);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    back_ = arrow(icons::chevronLeft(theme::textDark()), QStringLiteral("Previous year"));
    forward_ = arrow(icons::chevronRight(theme::textDark()), QStringLiteral("Next year"));
    yearLabel_ = text(QString(), {.color = theme::brand(), .fontFamily = theme::displayFamily(), .fontWeight = 700,
                                  .size = theme::textHeading, .textAlign = Qt::AlignCenter});
    auto *header = new QHBoxLayout;
    header->addWidget(back_);
    header->addWidget(yearLabel_, 1);
    header->addWidget(forward_);
    column->addLayout(header);
    connect(back_, &QToolButton::clicked, this, [this] { changeYear(-1); });
    connect(forward_, &QToolButton::clicked, this, [this] { changeYear(+1); });

    column->addWidget(br(8));
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(br(14));

    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto *grid = new QGridLayout;
    grid->setSpacing(kGap);
    for (int m = 1; m <= 12; ++m) {
        auto *cell = new QPushButton(QString::fromLatin1(names[m - 1]), this);
        cell->setFixedSize(kCellWidth, kCellHeight);
        cell->setFont(theme::displayFont(theme::textLabel, 600));
        cell->setCursor(Qt::PointingHandCursor);
        // m is captured by value. The tap checks isEnabled again, and the emitted date is the
        // first of that month at midnight in the year shown at the moment of the tap.
        connect(cell, &QPushButton::clicked, this, [this, m] {
            if (isEnabled(m)) emit chosen(QDateTime(QDate(year_, m, 1), QTime(0, 0)));
        });
        // Four months per row: July (m = 7) goes to row 1, column 2.
        grid->addWidget(cell, (m - 1) / 4, (m - 1) % 4);
        months_[size_t(m - 1)] = cell;
    }
    column->addLayout(grid);
    column->addWidget(br(10));

    cancel_ = textButton(QStringLiteral("Cancel"), theme::textGrey(), this);
    connect(cancel_, &QPushButton::clicked, this, &MonthPickerDialog::cancelled);
    column->addWidget(cancel_, 0, Qt::AlignRight);

    // The month rules select on the monthState property that refresh sets. %7 is the radius
    // theme::pill gives for 40 px, which rounds the 40-px arrow buttons.
    setStyleSheet(theme::sheet(QStringLiteral(
                                   "#monthPicker { background: @surface; border-radius: @radiusPanel; }"
                                   "#divider { background: %1; }"
                                   "QToolButton { border: none; border-radius: %7px; background: transparent; }" // round, 40 across
                                   "QToolButton:hover { background: @brand/22; }"
                                   "QToolButton:disabled { background: transparent; }"
                                   "QPushButton[monthState=\"selected\"] { background: %2; color: @onFill; border: none; border-radius: @radiusControl; }"
                                   "QPushButton[monthState=\"normal\"] { background: transparent; color: %3; border: 1px solid %4; border-radius: @radiusControl; }"
                                   "QPushButton[monthState=\"normal\"]:hover { background: @brand/18; }"
                                   "QPushButton[monthState=\"disabled\"] { background: %5; color: %6; border: 1px solid %4; border-radius: @radiusControl; }"))
                      .arg(theme::css(theme::border()), theme::css(theme::brand()), theme::css(theme::textDark()),
                           theme::css(theme::border()), theme::css(theme::disabledFill()),
                           theme::css(theme::textGrey()), QString::number(theme::pill(40))));
    refresh();
}

void MonthPickerDialog::changeYear(int delta) {
    // Example with bounds 2022 to 2024: 2024 + 1 gives max(2025, 2022) = 2025, then min(2025,
    // 2024) = 2024. If the first year is after the last, the result is always the last year.
    year_ = std::min(std::max(year_ + delta, first_.year()), last_.year());
    refresh();
}

bool MonthPickerDialog::isSelected(int month) const {
    // Only the initial date's own year shows a selected month; every other year shows none.
    return year_ == initial_.year() && month == initial_.month();
}

bool MonthPickerDialog::isEnabled(int month) const {
    // Compared as whole months, so a year outside the bounds offers nothing beyond them either.
    const int index = monthIndex(year_, month);
    return index >= monthIndex(first_.year(), first_.month()) && index <= monthIndex(last_.year(), last_.month());
}

void MonthPickerDialog::refresh() {
    yearLabel_->setText(QString::number(year_));
    // The arrows are disabled at the bounds and their icons are redrawn in the border colour, so
    // the disabled look also covers the icon.
    back_->setEnabled(year_ > first_.year());
    forward_->setEnabled(year_ < last_.year());
    back_->setIcon(icons::chevronLeft(back_->isEnabled() ? theme::textDark() : theme::border()));
    forward_->setIcon(icons::chevronRight(forward_->isEnabled() ? theme::textDark() : theme::border()));
    for (int m = 1; m <= 12; ++m) {
        QPushButton *cell = months_[size_t(m - 1)];
        const bool enabled = isEnabled(m);
        // Disabled takes precedence over selected, so an initial month outside the bounds looks
        // disabled.
        const char *state = !enabled ? "disabled" : isSelected(m) ? "selected" : "normal";
        cell->setEnabled(enabled);
        cell->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        cell->setProperty("monthState", QString::fromLatin1(state));
        // Unpolish and polish make the style sheet apply again. Without them, the new monthState
        // value would not change the button's look.
        cell->style()->unpolish(cell);
        cell->style()->polish(cell);
    }
}

QFuture<std::optional<QDateTime>> showMonthPicker(QWidget *context, const QDateTime &firstDate,
                                                  const QDateTime &initialDate, const QDateTime &lastDate) {
    // Only the date parts are passed on; the times of the three arguments play no part.
    auto *picker = new MonthPickerDialog(firstDate.date(), initialDate.date(), lastDate.date());
    return openPickerDialog<QDateTime>(context, picker, &MonthPickerDialog::chosen);
}

} // namespace tillora

/*
 * Tests the date picker opened by openDatePicker. The returned future resolves to the chosen day
 * on OK or to nullopt on Cancel. In year mode the dialog opens on a list of years, and choosing
 * one moves the shown day into that year within the first/last bounds. Days outside the bounds are
 * drawn in the theme's grey.
 */
#include <QCalendarWidget>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCharFormat>

#include "components/common/date_picker.h"
#include "components/common/theme.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

class DatePickerTest : public test::UiTest {
protected:
    // Finds the dialog under the window; it is nullptr until a picker has been opened and events
    // have settled.
    DatePickerDialog *picker() const { return window->findChild<DatePickerDialog *>(); }
};

TEST_F(DatePickerTest, AnswersTheDayOrNothingAndKeepsToItsBounds) {
    const DateRequest request{.first = QDate(2023, 1, 1), .initial = QDate(2024, 5, 31), .last = QDate(2025, 2, 10)};
    struct Case {
        bool yearMode;
        int year;             // tapped in the year list, 0 for none
        QDate expectedShown;  // the calendar's day before OK
    };
    // Choosing 2023 keeps 31 May, since 2023-05-31 lies inside the bounds. Choosing 2025 gives
    // 2025-05-31, which is past last, so it is clamped to 2025-02-10.
    for (const Case &c : {Case{false, 0, QDate(2024, 5, 31)}, Case{true, 2023, QDate(2023, 5, 31)},
                          // The day is kept where the month allows it and clamped to the bounds.
                          Case{true, 2025, QDate(2025, 2, 10)}}) {
        DateRequest r = request;
        r.yearMode = c.yearMode;
        if (c.year == 2025) r.initial = QDate(2024, 5, 31);
        QFuture<std::optional<QDate>> answer = openDatePicker(window.get(), r);
        settle();
        ASSERT_NE(picker(), nullptr);
        // The year list exists only in year mode; here it holds 3 entries, the years 2023 to 2025.
        EXPECT_EQ(picker()->yearList() != nullptr, c.yearMode);
        if (c.yearMode) {
            EXPECT_TRUE(picker()->yearList()->isVisible()) << "year mode opens on the years";
            EXPECT_EQ(picker()->yearList()->count(), 3);
            picker()->chooseYear(c.year);
            EXPECT_TRUE(picker()->calendar()->isVisible());
        }
        EXPECT_EQ(picker()->calendar()->selectedDate(), c.expectedShown) << c.year;
        picker()->okButton()->click();
        settle();
        ASSERT_TRUE(answer.isFinished());
        EXPECT_EQ(answer.result(), c.expectedShown);
    }
    // Cancel finishes the future without a day.
    QFuture<std::optional<QDate>> cancelled = openDatePicker(window.get(), request);
    settle();
    picker()->cancelButton()->click();
    settle();
    ASSERT_TRUE(cancelled.isFinished());
    EXPECT_EQ(cancelled.result(), std::nullopt);
}

// The first and last days of the range, 3 and 10 February, keep their normal colour. Days on
// either side of them, including the trailing and leading days of adjacent months on the same
// page, are grey.
TEST_F(DatePickerTest, DaysOutsideTheBoundsAreGreyedAsRefused) {
    // 2025-02-10 is a Monday: the page of February shows the days up to 2025-03-09.
    const DateRequest request{.first = QDate(2025, 2, 3), .initial = QDate(2025, 2, 10), .last = QDate(2025, 2, 10)};
    openDatePicker(window.get(), request);
    settle();
    ASSERT_NE(picker(), nullptr);
    const QCalendarWidget *calendar = picker()->calendar();
    const QColor refused = theme::textGrey();
    for (const QDate &day : {QDate(2025, 2, 11), QDate(2025, 2, 15) /* a Saturday */, QDate(2025, 3, 9),
                             QDate(2025, 2, 2), QDate(2025, 1, 27)})
        EXPECT_EQ(calendar->dateTextFormat(day).foreground().color(), refused) << day.toString().toStdString();
    for (const QDate &day : {QDate(2025, 2, 3), QDate(2025, 2, 10)})
        EXPECT_NE(calendar->dateTextFormat(day).foreground().color(), refused) << day.toString().toStdString();
    // The answer is not kept, and Cancel closes the dialog before the next test.
    picker()->cancelButton()->click();
}

} // namespace

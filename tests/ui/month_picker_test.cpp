/*
 * Tests the month picker that showMonthPicker opens inside an OverlayDialog over the window; its
 * QFuture resolves to the chosen month or to std::nullopt. The picker takes a first, an initial
 * and a last date. It opens on the initial year and marks the initial month, disables months
 * before the first or after the last, and keeps year navigation within the bound years. A choice
 * resolves to the first of that month at local midnight and closes the dialog. Cancel, a tap on
 * the barrier, Escape or destroying the window resolve to none.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "components/common/overlay_dialog.h"
#include "components/month_picker.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Builds a local-time QDateTime; hours and minutes default to midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

class MonthPickerTest : public test::UiTest {
protected:
    // The sales history's bounds: January 2020 to today in May 2025, March 2025 chosen before.
    QFuture<std::optional<QDateTime>> open(const QDateTime &first = at(2020, 1, 15, 9),
                                           const QDateTime &initial = at(2025, 3, 17, 15, 30),
                                           const QDateTime &last = at(2025, 5, 20, 18)) {
        // The future is still pending when returned. picker is a QPointer, so it turns null once
        // the dialog is deleted, which tests use to check that it closed.
        auto future = showMonthPicker(window.get(), first, initial, last);
        picker = window->findChild<MonthPickerDialog *>();
        return future;
    }

    // Lists the months, 1 to 12, whose buttons are disabled in the year shown.
    std::vector<int> disabledMonths() const {
        std::vector<int> months;
        for (int m = 1; m <= 12; ++m)
            if (!picker->monthButton(m)->isEnabled()) months.push_back(m);
        return months;
    }
    // Lists the months the picker marks as selected in the year shown.
    std::vector<int> selectedMonths() const {
        std::vector<int> months;
        for (int m = 1; m <= 12; ++m)
            if (picker->isSelected(m)) months.push_back(m);
        return months;
    }
    // Sends a plain left mouse click; callers check the picker and future right after it without
    // settling events.
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    QPointer<MonthPickerDialog> picker;
};

// With the defaults the bounds run from January 2020 to May 2025, so in 2025 June to December are
// disabled and forward is off.
TEST_F(MonthPickerTest, OpensOnTheInitialYear) {
    auto future = open();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->width(), 320);
    EXPECT_EQ(picker->yearLabel()->text(), "2025");
    EXPECT_EQ(disabledMonths(), std::vector<int>({6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(selectedMonths(), std::vector<int>({3}));
    EXPECT_EQ(picker->monthButton(3)->property("monthState").toString(), "selected");
    EXPECT_EQ(picker->monthButton(6)->property("monthState").toString(), "disabled");
    EXPECT_EQ(picker->monthButton(5)->property("monthState").toString(), "normal");
    EXPECT_FALSE(picker->forwardButton()->isEnabled());
    EXPECT_TRUE(picker->backButton()->isEnabled());
    // No month has been chosen yet, so the future stays pending until cancel below.
    EXPECT_FALSE(future.isFinished());

    const QStringList names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(picker->monthButton(m)->text(), names[m - 1]);
    picker->cancelButton()->click();
}

TEST_F(MonthPickerTest, YearSwitcher) {
    auto future = open();
    // Five steps back from 2025 reach 2020, the first bound's year.
    for (int i = 0; i < 5; ++i) click(picker->backButton());
    EXPECT_EQ(picker->yearLabel()->text(), "2020");
    EXPECT_TRUE(disabledMonths().empty()); // January is the bound month
    EXPECT_TRUE(selectedMonths().empty());  // the marked month belongs to 2025
    EXPECT_FALSE(picker->backButton()->isEnabled());
    EXPECT_TRUE(picker->forwardButton()->isEnabled());

    click(picker->forwardButton());
    EXPECT_EQ(picker->shownYear(), 2021);
    EXPECT_TRUE(disabledMonths().empty());

    // Jumps are kept within the bounds.
    picker->changeYear(-10);
    EXPECT_EQ(picker->shownYear(), 2020);
    picker->changeYear(+10);
    EXPECT_EQ(picker->shownYear(), 2025);
    // Back in 2025, March, the initial month, is marked again.
    EXPECT_EQ(selectedMonths(), std::vector<int>({3}));
    picker->cancelButton()->click();
}

TEST_F(MonthPickerTest, FirstYearDisablesMonthsBeforeTheFirstMonth) {
    // The first bound is 30 April 2023, yet April stays enabled because bounds work by month, and
    // choosing it gives 1 April.
    auto future = open(at(2023, 4, 30), at(2024, 8, 1), at(2024, 10, 2));
    click(picker->backButton());
    EXPECT_EQ(picker->shownYear(), 2023);
    EXPECT_EQ(disabledMonths(), std::vector<int>({1, 2, 3}));
    // A disabled month ignores the click and leaves the future pending.
    click(picker->monthButton(2));
    EXPECT_FALSE(future.isFinished());
    click(picker->monthButton(4));
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), at(2023, 4, 1));
}

// All three dates fall in 2025, so both year buttons are off and only February to April can be
// chosen.
TEST_F(MonthPickerTest, OneYearRange) {
    auto future = open(at(2025, 2, 1), at(2025, 3, 1), at(2025, 4, 1));
    EXPECT_FALSE(picker->backButton()->isEnabled());
    EXPECT_FALSE(picker->forwardButton()->isEnabled());
    EXPECT_EQ(disabledMonths(), std::vector<int>({1, 5, 6, 7, 8, 9, 10, 11, 12}));
    picker->cancelButton()->click();
}

// The initial date, June 2019, is before the first bound, March 2020; the picker still opens on
// 2019 but with all twelve months disabled.
TEST_F(MonthPickerTest, InitialYearOutsideTheBoundsOffersNothingOutsideThem) {
    auto future = open(at(2020, 3, 1), at(2019, 6, 1), at(2025, 5, 1));
    EXPECT_EQ(picker->shownYear(), 2019);
    EXPECT_EQ(disabledMonths().size(), 12u);
    click(picker->monthButton(6));
    EXPECT_FALSE(future.isFinished());
    click(picker->forwardButton());
    EXPECT_EQ(picker->shownYear(), 2020);
    // Forward moves into 2020, where January and February come before the first bound.
    EXPECT_EQ(disabledMonths(), std::vector<int>({1, 2}));
    picker->cancelButton()->click();
}

TEST_F(MonthPickerTest, ChoiceIsTheFirstOfTheMonthAtMidnight) {
    struct Case {
        int backs;
        int month;
        QDateTime result;
    };
    // Each case steps back from 2025 and picks a month; the initial 15:30 time never carries into
    // the result.
    const Case cases[] = {{0, 4, at(2025, 4, 1)}, {0, 3, at(2025, 3, 1)}, {2, 12, at(2023, 12, 1)}, {5, 1, at(2020, 1, 1)}};
    for (const Case &c : cases) {
        auto future = open();
        for (int i = 0; i < c.backs; ++i) click(picker->backButton());
        click(picker->monthButton(c.month));
        ASSERT_TRUE(future.isFinished());
        const std::optional<QDateTime> chosen = future.result();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, c.result);
        EXPECT_EQ(chosen->time(), QTime(0, 0));
        // The result is in local time, like the inputs built by at.
        EXPECT_EQ(chosen->timeSpec(), Qt::LocalTime);
        settle();
        // The QPointer has gone null, so the dialog was deleted after the choice.
        EXPECT_FALSE(picker); // closed
    }
}

TEST_F(MonthPickerTest, ClosedWithoutAChoiceAnswersNone) {
    // Cancel, a tap on the barrier, Escape.
    for (int way = 0; way < 3; ++way) {
        auto future = open();
        // The picker sits two levels inside the OverlayDialog; the click at (3, 3) on the dialog
        // lands on its barrier, outside the picker.
        auto *dialog = qobject_cast<OverlayDialog *>(picker->parentWidget()->parentWidget());
        ASSERT_NE(dialog, nullptr);
        if (way == 0) click(picker->cancelButton());
        if (way == 1) QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        if (way == 2) QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(future.isFinished()) << way;
        EXPECT_EQ(future.result(), std::nullopt) << way;
        settle();
        EXPECT_FALSE(picker) << way;
    }
}

TEST_F(MonthPickerTest, WindowClosingWithThePickerOpenAnswersNone) {
    auto future = open();
    // Destroying the window while the picker is open still resolves the future, to none.
    window.reset();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), std::nullopt);
}

TEST_F(MonthPickerTest, ModalWrapperReturnsTheChoice) {
    // The click is queued before wait runs the event loop, so it fires inside that wait. With 9
    // March 2025 as the initial date, clicking February gives 1 February 2025.
    QTimer::singleShot(0, [this] {
        auto *shown = window->findChild<MonthPickerDialog *>();
        ASSERT_NE(shown, nullptr);
        QTest::mouseClick(shown->monthButton(2), Qt::LeftButton);
    });
    EXPECT_EQ(wait(showMonthPicker(window.get(), at(2020, 1, 1), at(2025, 3, 9), at(2025, 5, 1))), at(2025, 2, 1));

    // The same pattern with cancel resolves to none.
    QTimer::singleShot(0, [this] { window->findChild<MonthPickerDialog *>()->cancelButton()->click(); });
    EXPECT_EQ(wait(showMonthPicker(window.get(), at(2020, 1, 1), at(2025, 3, 9), at(2025, 5, 1))), std::nullopt);
}

} // namespace

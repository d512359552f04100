/*
 * Exercises the sales reports page through the widgets it exposes: the summary cards, the week
 * line chart, the monthly bar chart, the recent-transactions list and the print path. Each fixture
 * test fixes the clock, stores bills and opens the page with open(), which swaps the page into the
 * navigator and polls isReady before reading card texts and chart points. FakeChooser and
 * SlowSource stand in for the date picker and the per-day total source, so a test decides which
 * date is picked and the order in which day totals arrive. SalesReportPrintTest adds a private
 * CUPS server and compares each queued job byte for byte with a report generated directly by the
 * receipt controller.
 */
#include <QBarSet>
#include <QLabel>
#include <QLineSeries>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>

#include "components/common/currency.h"
#include "components/common/date_picker.h"
#include "components/common/load_state.h"
#include "components/common/theme.h"
#include "receipts/sales_report_receipt_controller.h"
#include "sales_test_support.h"
#include "screens/reports/sales_charts.h"
#include "screens/reports/sales_reports.h"
#include "screens/reports/summary_card.h"
#include "support/private_cupsd.h"

using namespace tillora;
using test::at;
using test::saleAt;

namespace {

// Answers the date picker with whatever the test put in next.
class FakeChooser : public DateChooser {
public:
    // Records the request as first, initial, last, which is why the tests read asked[1] as the
    // date the picker opened on and asked[0] and asked[2] as its bounds. It then returns an
    // already finished future carrying next.
    QFuture<std::optional<QDate>> chooseDate(QWidget *, const DateRequest &request) override {
        asked = {request.first, request.initial, request.last};
        return kevra::readyFuture(next);
    }
    // next keeps its value until it is overwritten, so pick() sets it before every click.
    std::optional<QDate> next;
    std::array<QDate, 3> asked;
};

// A day-total source whose answers the test hands out in any order.
struct SlowSource {
    // Each promise is held through a shared_ptr so it outlives the lambda that made it and stays
    // open until answer() fulfils it; entries are never removed.
    std::vector<std::pair<QDate, std::shared_ptr<QPromise<double>>>> pending;
    // The lambda captures this, so the SlowSource must outlive every call the page makes through
    // the returned function.
    std::function<QFuture<double>(const QDateTime &)> fn() {
        return [this](const QDateTime &date) {
            auto promise = std::make_shared<QPromise<double>>();
            // start() is called before the future is handed out, so the page sees a running,
            // unfinished future until the test answers.
            promise->start();
            pending.emplace_back(date.date(), promise);
            return promise->future();
        };
    }
    // Fulfils every pending promise asked for that calendar day; a day that was never asked for
    // matches nothing and changes nothing.
    void answer(const QDate &day, double total) {
        for (auto &[d, p] : pending)
            if (d == day) {
                p->addResult(total);
                p->finish();
            }
    }
};

// Copies the generated report bytes into a QByteArray so they can be compared directly with the
// bytes of the CUPS job.
QByteArray asBytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

} // namespace

class SalesReportsTest : public test::UiTest {
protected:
    // Uses the fixture's chooser unless the caller supplied one. It polls isReady in 10 ms steps
    // up to 300 times (about three seconds), settles, and still returns the page after recording a
    // failure if it never became ready.
    SalesReports *open(SalesReportsSources sources = {}) {
        if (!sources.chooser) sources.chooser = chooser;
        auto *page = new SalesReports(sources);
        navigator->replaceAll(page);
        for (int i = 0; i < 300 && !page->isReady(); ++i) QTest::qWait(10);
        settle();
        EXPECT_TRUE(page->isReady());
        return page;
    }
    void store(const BillModel &b) { test::store(DB::bills(), b); }
    static SummaryCard *card(SalesReports *page, const char *name) { return page->findChild<SummaryCard *>(name); }
    // Builds "title amount" for the four cards in a fixed order; any card not found is skipped, so
    // a partly built page yields a shorter list rather than a crash.
    static QStringList cardTexts(SalesReports *page) {
        QStringList out;
        for (const char *name : {"selectedDayCard", "thisWeekCard", "thisMonthCard", "lastMonthCard"})
            if (SummaryCard *c = card(page, name)) out << c->titleText() + " " + c->amountText();
        return out;
    }
    // Returns the y value of each point of the line series in order, one per day the chart shows.
    static std::vector<double> linePoints(SalesReports *page) {
        std::vector<double> out;
        for (const QPointF &p : page->lineChart()->line()->points()) out.push_back(p.y());
        return out;
    }
    // Sets the fake picker's answer first, then clicks the date button, so the page's request to
    // the chooser gets exactly this day back.
    void pick(SalesReports *page, const QDate &day) {
        chooser->next = day;
        QTest::mouseClick(page->dateButton(), Qt::LeftButton);
        settle();
    }
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
};

// Checks the bar chart's static axis helpers against both weekly series. For example, "one large
// week" has a largest value of 1000 and expects a top of 1100 with an interval of 200. The
// expected 111 in the second case follows from 100 x 1.1 landing just above 110 in floating point.
// Both all-zero and empty input expect a top of 0 and an interval of 1.
TEST(SalesChartAxes, TopAndIntervalOfTheValueAxis) {
    const struct {
        const char *name;
        std::vector<double> thisMonth, lastMonth;
        double top, interval;
    } cases[] = {
        {"one large week", {1000, 0, 0, 0}, {500, 500, 0, 0}, 1100, 200},
        {"100 x 1.1 lies just above 110", {100, 0, 0, 0}, {0, 0, 0, 0}, 111, 20},
        {"equal values", {40, 40, 40, 40}, {40, 40, 40, 40}, 44, 20},
        {"all zero", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 1},
        {"no values", {}, {}, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonthlySalesBarChart::_getMaxY(c.thisMonth, c.lastMonth), c.top);
        EXPECT_EQ(MonthlySalesBarChart::_getInterval(c.thisMonth, c.lastMonth), c.interval);
    }
}

// With no bills on Friday 7 March, every card reads 0, the line chart has seven zero points
// labelled 01 to 07, and the recent list shows its empty state instead of tiles.
TEST_F(SalesReportsTest, AnEmptyStoreShowsZerosAndDrawableAxes) {
    Clock::setFixed(at(2025, 3, 7, 15));
    SalesReports *page = open();
    EXPECT_EQ(cardTexts(page), QStringList({"Today's Sales 0", "This Week 0", "This Month 0", "Last Month 0"}));
    EXPECT_EQ(page->dateButton()->text(), "Today");
    EXPECT_EQ(page->dateLine()->text(), "Friday, 7 March 2025");
    EXPECT_EQ(linePoints(page), std::vector<double>(7, 0.0));
    EXPECT_EQ(page->lineChart()->dayLabels(), QStringList({"01", "02", "03", "04", "05", "06", "07"}));
    EXPECT_EQ(page->barChart()->valueAxis()->min(), 0);
    EXPECT_EQ(page->barChart()->valueAxis()->max(), 1); // while the top is 0
    EXPECT_EQ(page->barChart()->valueAxis()->tickInterval(), 1);
    EXPECT_EQ(page->barChart()->thisMonthSet()->count(), 4);
    EXPECT_TRUE(page->recentList()->findChildren<QWidget *>(QStringLiteral("recentTile")).isEmpty());
    auto *none = page->recentList()->findChild<LoadStateView *>(QStringLiteral("recentEmpty"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->message(), "No transactions yet");
    EXPECT_FALSE(none->hint().isEmpty());
}

// With store hours of 18:00 to 02:00, the 01:30 bill on the 5th belongs to the business day of the
// 4th. At 01:45 the page therefore shows 10 + 5 = 15 for "today", and the chart's last day is 04.
TEST_F(SalesReportsTest, ALateNightBillCountsForTheDayBefore) {
    test::setStoreHours("18:00", "02:00");
    store(saleAt(at(2025, 3, 4, 20), "1000010001", 10));
    store(saleAt(at(2025, 3, 5, 1, 30), "1000010002", 5));
    test::MessageRecorder messages(window.get());

    Clock::setFixed(at(2025, 3, 5, 1, 45)); // after midnight: the business day is still the 4th
    SalesReports *page = open();
    EXPECT_EQ(cardTexts(page).first(), "Today's Sales 15");
    EXPECT_EQ(page->lineChart()->dayLabels().last(), "04");
    EXPECT_EQ(linePoints(page).back(), 15);
    // "Print Report" left at today asks for the new calendar day, which has no bills yet.
    wait(page->printReport());
    settle();
    EXPECT_EQ(messages.texts(), QStringList({"No sales found for this date"}));

    // At 19:00 the business day is the 5th, which has no bills. The chart's last two days are 04
    // and 05, with 15 on the 4th and 0 on the 5th.
    Clock::setFixed(at(2025, 3, 5, 19));
    page = open();
    EXPECT_EQ(cardTexts(page).first(), "Today's Sales 0");
    EXPECT_EQ(page->lineChart()->dayLabels().mid(5), QStringList({"04", "05"}));
    EXPECT_EQ(linePoints(page)[5], 15);
    EXPECT_EQ(linePoints(page)[6], 0);
}

// Both picks are made before either total arrives. In both arrival orders, only the answer for the
// later pick (Mar 12, 222) may reach the card and the button.
TEST_F(SalesReportsTest, AnAnswerForADateNoLongerSelectedIsDropped) {
    Clock::setFixed(at(2025, 3, 20, 15));
    const QDate first(2025, 3, 10), second(2025, 3, 12);
    const struct {
        const char *name;
        bool firstAnswersLast;
    } cases[] = {{"earlier answer arrives last", true}, {"answers in order", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SlowSource source;
        SalesReports *page = open({.salesForDate = source.fn(), .chooser = chooser});
        pick(page, first);
        pick(page, second);
        EXPECT_EQ(chooser->asked[1], first); // the picker opens on the selected date
        // The picker is bounded from 1 January 2020 up to the fixed "now" of 20 March 2025.
        EXPECT_EQ(chooser->asked[0], QDate(2020, 1, 1));
        EXPECT_EQ(chooser->asked[2], QDate(2025, 3, 20));
        // The settle() between the two answers lets the first arrival be processed on its own, so
        // in the first case a stale answer landing after the current one must not overwrite it.
        if (c.firstAnswersLast) {
            source.answer(second, 222);
            settle();
            source.answer(first, 111);
        } else {
            source.answer(first, 111);
            settle();
            source.answer(second, 222);
        }
        settle();
        EXPECT_EQ(page->selectedDayTotal(), 222);
        EXPECT_EQ(cardTexts(page).first(), "Sales (Mar 12) 222");
        EXPECT_EQ(page->dateButton()->text(), "Mar 12");
    }
}

// The Feb 10 bill worth 7 sits in both the live box and the archive, yet last month must read 7 +
// 3 + 20 = 30, not 37. By week, Feb 10 gives 7 + 3 = 10 in bucket 1 and Feb 25 gives 20 in bucket
// 3. This month holds only the 5 from Mar 2.
TEST_F(SalesReportsTest, EarlierMonthsCountArchivedBillsOnce) {
    Clock::setFixed(at(2025, 3, 20, 15));
    store(saleAt(at(2025, 3, 2, 9), "1000010003", 5));
    const BillModel both = saleAt(at(2025, 2, 10, 9), "1000000002", 7);
    store(both); // in both boxes, as after an archive run cut off half-way
    test::archive({both, saleAt(at(2025, 2, 10, 11), "1000000001", 3), saleAt(at(2025, 2, 25, 11), "1000000000", 20)});

    SalesReports *page = open();
    EXPECT_EQ(cardTexts(page), QStringList({"Today's Sales 0", "This Week 0", "This Month 5", "Last Month 30"}));
    const std::vector<double> weeks{page->barChart()->lastMonthSet()->at(0), page->barChart()->lastMonthSet()->at(1),
                                    page->barChart()->lastMonthSet()->at(2), page->barChart()->lastMonthSet()->at(3)};
    EXPECT_EQ(weeks, std::vector<double>({0, 10, 0, 20}));

    pick(page, QDate(2025, 2, 10));
    // Waits up to two seconds while the selected-day total is still 0, because the total for a
    // past day arrives after the pick returns.
    for (int i = 0; i < 200 && page->selectedDayTotal() == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(cardTexts(page).first(), "Sales (Feb 10) 10");
}

// Eleven bills are stored a minute apart from 9:00, and only ten tiles may appear. The newest come
// first: i = 10 (paid 0) is Unpaid, i = 9 (paid 4 of 10) is Partial, and the rest are Paid.
TEST_F(SalesReportsTest, RecentTransactionsShowTheTenNewestWithTheirStatus) {
    Clock::setFixed(at(2025, 3, 20, 15));
    for (int i = 0; i < 11; ++i) {
        BillModel b = saleAt(at(2025, 3, 20, 9, i), QString::number(1000010000 + i), 10);
        if (i == 10) b.paidAmount = 0;
        if (i == 9) b.paidAmount = 4;
        store(b);
    }
    SalesReports *page = open();
    const QList<QWidget *> tiles = page->recentList()->findChildren<QWidget *>(QStringLiteral("recentTile"));
    ASSERT_EQ(tiles.size(), 10);
    EXPECT_EQ(page->recentList()->findChild<LoadStateView *>(QStringLiteral("recentEmpty")), nullptr);
    QStringList badges;
    for (QWidget *tile : tiles) badges << tile->findChild<QLabel *>(QStringLiteral("statusBadge"))->text();
    EXPECT_EQ(badges.mid(0, 3), QStringList({"Unpaid", "Partial", "Paid"}));
    EXPECT_EQ(tiles.first()->findChild<Currency *>(QStringLiteral("recentAmount"))->amountLabel()->text(), "10");
}

// The first figures are built over several turns of the event loop; what is painted meanwhile is
// the header alone, and a day picked meanwhile replaces the build instead of joining it.
TEST_F(SalesReportsTest, TheFirstFiguresAppearWholeAndAPickOvertakesTheirBuild) {
    Clock::setFixed(at(2025, 3, 20, 15));
    store(saleAt(at(2025, 3, 20, 9), "1000010001", 10));
    const struct {
        const char *name;
        bool pickWhileBuilding;
    } cases[] = {{"left to finish", false}, {"a pick while building", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *page = new SalesReports({.chooser = chooser});
        // Every paint: a card shown means the charts and the recent bills are shown with it.
        struct HalfShown : QObject {
            SalesReports *page = nullptr;
            int paints = 0;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() != QEvent::Paint || !watched->isWidgetType() || !page->isAncestorOf(static_cast<QWidget *>(watched)))
                    return false;
                bool cardShown = false;
                for (SummaryCard *card : page->findChildren<SummaryCard *>()) cardShown |= card->isVisible();
                const auto *recent = page->findChild<QWidget *>(QStringLiteral("recentCard"));
                const bool rest = page->lineChart() && page->lineChart()->isVisible() && page->barChart() &&
                                  page->barChart()->isVisible() && recent && recent->isVisible();
                if (cardShown && !rest) ++paints;
                return false;
            }
        } half;
        half.page = page;
        // Installed on the application so it sees paint events of every widget; the filter ignores
        // those outside the page and always returns false, so painting goes ahead unchanged.
        qApp->installEventFilter(&half);
        navigator->replaceAll(page);
        bool picked = false;
        // Drives the event loop by hand instead of calling open(), in turns of at most 5 ms up to
        // 3000 times, so the test can act mid-build as soon as the first cards exist.
        for (int i = 0; i < 3000 && !page->isReady(); ++i) {
            if (c.pickWhileBuilding && !picked && !page->findChildren<SummaryCard *>().isEmpty()) {
                page->setSelectedDate(Clock::now()); // today again: built at once
                picked = true;
                // Picking today must leave the page ready at once, within the same call.
                EXPECT_TRUE(page->isReady());
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        settle();
        qApp->removeEventFilter(&half);
        ASSERT_TRUE(page->isReady());
        EXPECT_EQ(picked, c.pickWhileBuilding);
        EXPECT_EQ(half.paints, 0);
        EXPECT_EQ(page->findChildren<SummaryCard *>().size(), 4);
        EXPECT_EQ(cardTexts(page).first(), "Today's Sales 10");
        EXPECT_TRUE(page->lineChart()->isVisible());
        EXPECT_EQ(linePoints(page).back(), 10);
        EXPECT_EQ(page->recentList()->findChildren<QWidget *>(QStringLiteral("recentTile")).size(), 1);
    }
}

// Requires the shared private CUPS daemon to be running, points the client at it, and records the
// job count so each test looks only at the jobs it added.
class SalesReportPrintTest : public SalesReportsTest {
protected:
    void SetUp() override {
        SalesReportsTest::SetUp();
        ASSERT_TRUE(cupsd.running());
        cupsd.useAsServer();
        before = cupsd.jobsSoFar();
    }
    test::PrivateCupsd &cupsd = test::PrivateCupsd::shared();
    int before = 0;
};

// At 23:00 with store hours of 18:00 to 02:00, the bills at 19:00 and 22:00 on the 20th belong to
// the business day and the one on the 19th does not. The expected bytes list them newest first,
// then pass the closing time, the moment and the opening time.
TEST_F(SalesReportPrintTest, TheDailyReportReachesTheQueueWithTheStoreHours) {
    Clock::setFixed(at(2025, 3, 20, 23));
    test::setStoreHours("18:00", "02:00");
    wait(cupsd.makeDefaultPrinter());
    const BillModel early = saleAt(at(2025, 3, 20, 19), "1000010001", 12.5, 2);
    const BillModel late = saleAt(at(2025, 3, 20, 22), "1000010002", 8);
    store(early);
    store(late);
    store(saleAt(at(2025, 3, 19, 19), "1000010000", 99)); // another day
    SalesReports *page = open();
    test::MessageRecorder messages(window.get());
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    navigator->replaceAll(new QWidget); // leaving the page does not stop the print
    // Blocks until the daemon has seen one job more than it had before the test, or returns an
    // empty value on failure, which the assertion reports together with the daemon log.
    const auto job = cupsd.waitForJob(before + 1);
    ASSERT_TRUE(job.has_value()) << cupsd.log().toStdString();
    EXPECT_TRUE(job->bytes.contains("Working Hours: 18:00 - 02:00"));
    const Bytes expected = wait(SalesReportReceiptController().generateSalesReport({late, early}, "02:00", at(2025, 3, 20, 23), "18:00"));
    EXPECT_EQ(job->bytes, asBytes(expected));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(", ").toStdString();
}

// Covers three ways printing can stop short. Each must show one message in the failure colour, and
// none may add a job to the queue.
TEST_F(SalesReportPrintTest, WithoutAPrinterOrReadableBillsThePrintSaysSo) {
    Clock::setFixed(at(2025, 3, 20, 15));
    const struct {
        const char *name;
        bool bills;
        bool unreadable; // a stored bill that does not read: the message then begins with the text
        QString message;
    } cases[] = {{"no bills", false, false, "No sales found for this date"},
                 {"no printer", true, false, "No printer found"},
                 {"unreadable bills", false, true, "Could not read the sales: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bills) store(saleAt(at(2025, 3, 20, 10), "1000010001", 4));
        if (c.unreadable) wait(DB::bills().put("BROKEN", Value("not a bill")));
        SalesReports *page = open();
        auto window2 = std::make_unique<QMainWindow>(); // each message shows at once in a window of its own
        window2->resize(1280, 800);
        // Points the app context at the fresh window so the message is shown there; the original
        // window is restored at the end of each case.
        AppContext::instance().setMainWindow(window2.get(), navigator);
        test::MessageRecorder messages(window2.get());
        wait(page->printReport());
        settle();
        if (c.unreadable) {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts()[0].startsWith(c.message)) << messages.texts()[0].toStdString();
            // The unreadable case must carry further detail after the fixed prefix.
            EXPECT_GT(messages.texts()[0].size(), c.message.size());
        } else {
            EXPECT_EQ(messages.texts(), QStringList({c.message}));
        }
        ASSERT_FALSE(messages.shown.empty());
        // The colour is checked through the pill's style sheet, which must contain the theme's
        // failure colour as CSS.
        EXPECT_TRUE(messages.shown[0].style.contains(theme::css(theme::failure()), Qt::CaseInsensitive));
        AppContext::instance().setMainWindow(window.get(), navigator);
    }
    // Compared against the count taken in SetUp, so a job queued by any of the three cases fails
    // here.
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}

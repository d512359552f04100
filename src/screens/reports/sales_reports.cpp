/*
 * Builds the sales overview page: a header with the date line, a date button and a print button
 * above a content area that holds one placed body of cards, two charts and the recent bills. On
 * construction it refreshes the cached report figures, then loads the selected day's total and
 * rebuilds the body, either all at once or one step per turn through BuildSteps. A rising request
 * number drops day totals that arrive for a date no longer selected. The place step swaps the
 * finished body in for the old one, and showReady emits refreshed only once.
 */
#include "screens/reports/sales_reports.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/date_picker.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/printing.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "controllers/async.h"
#include "db/reports_db.h"
#include "kevra/future.h"
#include "models/payment_status.h"
#include "receipts/sales_report_receipt_controller.h"
#include "screens/reports/build_steps.h"
#include "screens/reports/sales_charts.h"
#include "screens/reports/summary_card.h"
#include "screens/sales/sales_icons.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Makes a 40-pixel-high outlined button with an 18-pixel icon and a semibold body font; the given
// name becomes the object name.
QPushButton *outlinedButton(const QIcon &icon, const QString &label, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(icon, label, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(40);
    b->setIconSize(QSize(18, 18));
    b->setFont(theme::displayFont(theme::textBody, 600));
    theme::setLook(b, theme::Look::outlinedButton);
    return b;
}

// Builds one row of the recent list: a receipt icon, the bill number over its created time, and
// the total over a payment-status badge on the right.
QWidget *recentTile(const BillModel &bill, QWidget *parent) {
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("recentTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(tile);
    icon->setPixmap(sales_icons::receipt(theme::brand()).pixmap(24, 24));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(bill.billNo, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textBody}, tile));
    texts->addWidget(text(formatPattern(bill.createdAt, QStringLiteral("MMM d, h:mm a")), {.color = theme::textGrey(), .size = theme::textSmall}, tile));
    row->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    // The bill total from ReportsDB::billTotal is shown with two decimals.
    auto *amount = new Currency(toFixed(ReportsDB::billTotal(bill), 2), theme::textDark(), theme::textBody, theme::textCaption, 700, tile);
    amount->setObjectName(QStringLiteral("recentAmount"));
    right->addWidget(amount, 0, Qt::AlignRight);
    const PaymentStatus status = paymentStatusOf(bill);
    // Paid maps to the success colour and partial to the partial colour; every other status uses
    // the unpaid colour.
    const QColor colour = status == PaymentStatus::paid      ? theme::successDark()
                          : status == PaymentStatus::partial ? theme::partial()
                                                             : theme::unpaid();
    QColor tint = colour;
    // The badge background is the same colour at alpha 30 of 255, so the text stays readable on a
    // faint tint.
    tint.setAlpha(30);
    QLabel *badge = text(paymentStatusText(status), {.color = colour, .fontWeight = 700, .size = theme::textTiny}, tile);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setStyleSheet(theme::tagSheet(colour, tint));
    right->addWidget(badge, 0, Qt::AlignRight);
    row->addLayout(right);
    return tile;
}

} // namespace

// Delegates with empty sources; the other constructor fills in the defaults.
SalesReports::SalesReports(QWidget *parent) : SalesReports(SalesReportsSources{}, parent) {}

SalesReports::SalesReports(SalesReportsSources sources, QWidget *parent)
    : QWidget(parent), sources_(std::move(sources)), selectedDate_(Clock::now()), steps_(new BuildSteps(this)) {
    setObjectName(QStringLiteral("salesReports"));
    // The sources may arrive empty, for example with salesForDate cleared, so both are restored to
    // their defaults here.
    if (!sources_.chooser) sources_.chooser = std::make_shared<CalendarDateChooser>();
    if (!sources_.salesForDate) sources_.salesForDate = tillora::salesForDate;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Horizontal scrolling is off and the widget resizes with the area, so the page only scrolls
    // vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("reportsBody"));
    theme::setLook(page, theme::Look::clear);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *headings = new QVBoxLayout;
    headings->setSpacing(2);
    QLabel *heading = title(QStringLiteral("Sales Overview"), {.color = theme::textDark(), .size = theme::textTotal}, page);
    heading->setObjectName(QStringLiteral("pageTitle"));
    headings->addWidget(heading);
    dateLine_ = text(QString(), {.color = theme::textGrey(), .size = theme::textBody}, page);
    dateLine_->setObjectName(QStringLiteral("dateLine"));
    headings->addWidget(dateLine_);
    header->addLayout(headings, 1);
    dateButton_ = outlinedButton(sales_icons::calendar(theme::brand()), QString(), QStringLiteral("dateButton"), page);
    connect(dateButton_, &QPushButton::clicked, this, &SalesReports::selectDate);
    header->addWidget(dateButton_, 0, Qt::AlignVCenter);
    header->addSpacing(10);
    printButton_ = outlinedButton(sales_icons::printer(theme::brand()), QStringLiteral("Print Report"),
                                  QStringLiteral("printReportButton"), page);
    connect(printButton_, &QPushButton::clicked, this, [this] { printReport(); });
    header->addWidget(printButton_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // content_ holds the placed body; place removes the first item of this layout before adding
    // the new body.
    content_ = new QWidget(page);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content_);
    column->addStretch(1);

    // The header is filled before any figures arrive, so the date line and button text show from
    // the start.
    showHeader();
    // Opening the page recomputes the cached figures; the cards and charts are drawn once they are in.
    whenDone(this, refreshReportFigures(), [this](QFuture<RefreshedReports> done) {
        // The figures are read from the cache whatever the refresh returned; a failure in the
        // cached read is shown here.
        figures_ = cachedReportFigures();
        if (figures_.failure) showFailure(*figures_.failure);
        // If the refresh future itself failed, the error only marks the recent list. Otherwise the
        // recent bills and their error come from the result, and the refresh failure is shown only
        // when the cache did not already report one, so at most one message appears.
        if (const auto error = failureOf(done)) {
            recentError_ = *error;
        } else {
            RefreshedReports refreshed = done.result();
            recentBills_ = std::move(refreshed.recent);
            recentError_ = refreshed.recentError;
            if (refreshed.failure && !figures_.failure) showFailure(*refreshed.failure);
        }
        // This is set before loadData so that place, when it runs, calls showReady.
        figuresIn_ = true;
        // The first build of the cards and charts is the page's largest piece of work: in steps.
        loadData(Build::inSteps);
        // For a past day, loadData only starts a request. If nothing is placed yet and no stepped
        // build runs, a stepped build starts now with the current day total, and it is rebuilt
        // when the answer arrives.
        if (!content_->layout()->count() && !steps_->running()) rebuild(Build::inSteps); // an earlier day's total comes later
        // With no stepped build running, the page is ready now; otherwise place marks it ready
        // when the last step runs.
        if (!steps_->running()) showReady();
    });
}

SalesReports::~SalesReports() = default;

// Compares the local calendar date of the value with the date of Clock::now(); the time of day is
// ignored.
bool SalesReports::isToday(const QDateTime &date) { return date.toLocalTime().date() == Clock::now().date(); }

void SalesReports::showHeader() {
    dateLine_->setText(formatPattern(selectedDate_, QStringLiteral("EEEE, d MMMM y")));
    // The button reads "Today" or a short date such as "Mar 5".
    dateButton_->setText(isToday(selectedDate_) ? QStringLiteral("Today") : formatPattern(selectedDate_, QStringLiteral("MMM d")));
}

void SalesReports::setSelectedDate(const QDateTime &date) {
    selectedDate_ = date;
    showHeader();
    loadData();
}

void SalesReports::selectDate() {
    const QDate first(2020, 1, 1);
    // The chooser is bounded from 1 January 2020 to today and opens on the selected date.
    whenDone(this, sources_.chooser->chooseDate(this, {.first = first, .initial = selectedDate_.date(), .last = Clock::now().date()}),
             [this](QFuture<std::optional<QDate>> done) {
                 // A failed future, no result or an empty optional leaves the page as it is.
                 if (failureOf(done) || done.resultCount() == 0 || !done.result()) return;
                 const QDate picked = *done.result();
                 // Picking the date already shown does not reload.
                 if (picked == selectedDate_.date()) return;
                 // A picked date is used from the start of that day.
                 setSelectedDate(picked.startOfDay());
             });
}

void SalesReports::loadData(Build build) {
    // The number rises on every call, including the today path, so a pending answer for an earlier
    // past day is dropped once today is chosen.
    const int request = ++dayRequest_;
    if (isToday(selectedDate_)) {
        // Today's total comes from the cached figures, with no query.
        selectedDayTotal_ = figures_.today;
        rebuild(build);
        return;
    }
    whenDone(this, attempt([&] { return sources_.salesForDate(selectedDate_); }), [this, request](QFuture<double> done) {
        // A later pick has its own answer coming; this one is for a date no longer shown.
        if (request != dayRequest_) return;
        const std::optional<QString> failure = failureOf(done);
        // On failure a message is shown and the day's card shows 0.
        if (failure) showFailure(readFailureText(QStringLiteral("the sales of the day"), *failure));
        selectedDayTotal_ = failure ? 0.0 : done.result();
        rebuild();
    });
}

// The page below the header, built piece by piece: a body not yet placed stays hidden, so the page
// never shows half of it.
struct SalesReports::Body {
    // The body root is parented to content_ but hidden from the page until place adds it to the
    // layout.
    QWidget *widget;
    QVBoxLayout *column;
    // addCards creates columns and charts, and the later steps add into them, so they must run
    // after it.
    QHBoxLayout *columns = nullptr; // the charts, then the recent bills
    QVBoxLayout *charts = nullptr;
    DailySalesLineChart *lineChart = nullptr;
    MonthlySalesBarChart *barChart = nullptr;
    QWidget *recentList = nullptr;
};

// The steps share the body through a shared pointer, so each step can still reach it after rebuild
// returns.
void SalesReports::rebuild(Build build) {
    // A build overtaken by a newer one goes before it is ever shown.
    steps_->drop();
    // building_ is a QPointer that place clears, so this deletes only a body that was never
    // placed; deleting null is a no-op.
    delete building_;
    auto body = std::make_shared<Body>();
    body->widget = new QWidget(content_);
    building_ = body->widget;
    body->column = new QVBoxLayout(body->widget);
    body->column->setContentsMargins(0, 0, 0, 0);
    body->column->setSpacing(16);
    // The order matters: the cards step makes the layouts, the recent card goes into columns after
    // the charts so it sits to their right, and place runs last.
    std::vector<std::function<void()>> steps{
        [this, body] { addCards(*body); },
        [this, body] { addLineChart(*body); },
        [this, body] { addBarChart(*body); },
        [this, body] { addRecent(*body); },
        [this, body] { place(*body); },
    };
    if (build == Build::inSteps) {
        steps_->start(std::move(steps));
        return;
    }
    // Built at once, every step runs now, and the body is placed before rebuild returns.
    for (const auto &step : steps) step();
}

void SalesReports::addCards(Body &body) {
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // A past day gets a title such as "Sales (Mar 5)".
    const QString dayTitle = isToday(selectedDate_)
                                 ? QStringLiteral("Today's Sales")
                                 : QStringLiteral("Sales (") + formatPattern(selectedDate_, QStringLiteral("MMM d")) + QStringLiteral(")");
    const struct {
        QString title;
        double amount;
        QIcon icon;
        QString name;
    } figures[] = {
        {dayTitle, selectedDayTotal_, sales_icons::today(theme::accentBlue()), QStringLiteral("selectedDayCard")},
        {QStringLiteral("This Week"), figures_.thisWeek, sales_icons::weekView(theme::notice()), QStringLiteral("thisWeekCard")},
        {QStringLiteral("This Month"), figures_.thisMonth, sales_icons::monthCalendar(theme::accentGreen()), QStringLiteral("thisMonthCard")},
        {QStringLiteral("Last Month"), figures_.lastMonth, sales_icons::history(theme::accentPurple()), QStringLiteral("lastMonthCard")},
    };
    // The accents match the icon colours in the same order; i walks both arrays together over the
    // four cards.
    const QColor accents[] = {theme::accentBlue(), theme::notice(), theme::accentGreen(), theme::accentPurple()};
    int i = 0;
    for (const auto &f : figures) {
        auto *card = new SummaryCard(f.title, f.amount, f.icon, accents[i++], body.widget);
        card->setObjectName(f.name);
        cards->addWidget(card, 1);
    }
    body.column->addLayout(cards);

    body.columns = new QHBoxLayout;
    body.columns->setSpacing(16);
    body.charts = new QVBoxLayout;
    body.charts->setSpacing(16);
    // The charts get stretch 3 against stretch 2 for the recent card, a 3:2 split of the width.
    body.columns->addLayout(body.charts, 3);
    body.column->addLayout(body.columns);
}

void SalesReports::addLineChart(Body &body) {
    // The chart is made without a parent; chartContainer reparents it into its card.
    body.lineChart = new DailySalesLineChart(figures_.weeklySalesData);
    body.charts->addWidget(chartContainer(QStringLiteral("Weekly Sales Trend"), QStringLiteral("Last 7 days performance"),
                                          body.lineChart, body.widget));
}

void SalesReports::addBarChart(Body &body) {
    body.barChart = new MonthlySalesBarChart(figures_.thisMonthWeeks, figures_.lastMonthWeeks);
    body.charts->addWidget(chartContainer(QStringLiteral("Monthly Comparison"), QStringLiteral("This month vs Last month"),
                                          body.barChart, body.widget));
}

// Builds the recent card. A 1-pixel rule goes between tiles only, so n bills give n − 1 rules. An
// error view follows any tiles, and the empty view appears only with no error and no bills.
void SalesReports::addRecent(Body &body) {
    auto *recent = new QFrame(body.widget);
    recent->setObjectName(QStringLiteral("recentCard"));
    theme::setLook(recent, theme::Look::card);
    auto *recentColumn = new QVBoxLayout(recent);
    recentColumn->setContentsMargins(18, 16, 18, 12);
    recentColumn->setSpacing(4);
    recentColumn->addWidget(title(QStringLiteral("Recent Transactions"), {.color = theme::brand(), .size = theme::textTitle}, recent));
    body.recentList = new QWidget(recent);
    body.recentList->setObjectName(QStringLiteral("recentList"));
    auto *list = new QVBoxLayout(body.recentList);
    list->setContentsMargins(0, 6, 0, 0);
    list->setSpacing(0);
    for (size_t k = 0; k < recentBills_.size(); ++k) {
        if (k > 0) {
            auto *line = new QFrame(body.recentList);
            line->setFixedHeight(1);
            theme::setLook(line, theme::Look::rule);
            list->addWidget(line);
        }
        list->addWidget(recentTile(recentBills_[k], body.recentList));
    }
    if (recentError_) {
        auto *failure = new LoadStateView(body.recentList);
        failure->setObjectName(QStringLiteral("recentFailure"));
        failure->showReadFailure(QStringLiteral("the recent bills"), *recentError_);
        list->addWidget(failure);
    } else if (recentBills_.empty()) {
        auto *empty = new LoadStateView(body.recentList);
        empty->setObjectName(QStringLiteral("recentEmpty"));
        empty->showEmpty(QStringLiteral("No transactions yet"), sales_icons::receipt(theme::textGrey()),
                         QStringLiteral("The latest sales appear here as they are completed."));
        list->addWidget(empty);
    }
    recentColumn->addWidget(body.recentList);
    recentColumn->addStretch(1);
    body.columns->addWidget(recent, 2);
}

void SalesReports::place(const Body &body) {
    // The old body is hidden at once, so the two bodies never show together, and deleted on a
    // later turn of the event loop; the layout item itself is deleted now.
    if (QLayoutItem *old = contentLayout_->takeAt(0)) {
        if (QWidget *w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    contentLayout_->addWidget(body.widget);
    // Clearing building_ keeps the next rebuild from deleting the body now on screen.
    building_ = nullptr;
    // The chart and list accessors now point into the placed body.
    lineChart_ = body.lineChart;
    barChart_ = body.barChart;
    recentList_ = body.recentList;
    // A body placed before the refresh answers does not make the page ready.
    if (figuresIn_) showReady();
}

void SalesReports::showReady() {
    // refreshed is emitted once for the page's life.
    if (ready_) return;
    ready_ = true;
    emit refreshed();
}

QFuture<void> SalesReports::printReport() {
    // The date is copied so a later pick does not change the day being printed.
    const QDateTime date = selectedDate_;
    kevra::Completion<void> done;
    // The print goes on when the page is left.
    onUiThread(attempt([date] { return billsForBusinessDay(date); }), [date, done](QFuture<std::vector<BillModel>> found) {
        if (const std::optional<QString> failure = failureOf(found)) {
            showFailure(readFailureText(QStringLiteral("the sales"), *failure));
            // The returned future completes on every path, including read failures and empty days,
            // so it marks the end of the attempt rather than success.
            done.succeed();
            return;
        }
        const std::vector<BillModel> bills = found.result();
        if (bills.empty()) {
            showFailure(QStringLiteral("No sales found for this date"));
            done.succeed();
            return;
        }
        QFuture<Bytes> bytes = attempt([&] {
            // The report gets the bills, the store closing time, the printed date and the opening
            // time, in that order.
            return SalesReportReceiptController().generateSalesReport(bills, MainDB::storeClosingTime(), date,
                                                                      MainDB::storeOpeningTime());
        });
        // A missing printer is reported as not found, and the future completes whatever the print
        // returned.
        onUiThread(printOnDefaultPrinter(bytes, MissingPrinterNotice::notFound), [done](QFuture<void>) { done.succeed(); });
    });
    return done.future();
}

} // namespace tillora

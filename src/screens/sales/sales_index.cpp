/*
 * The Sales History screen: a month chip, plus a stack that shows a spinner, the paged bills
 * table, a read failure or an empty notice. loadBills picks the source by month: the current month
 * comes from a snapshot of the live bills box sorted on a worker, and older months come from
 * SalesArchiver. Each load bumps generation_, so only the latest result reaches the screen.
 * showSource hands the result to BillPageModel, and showPage decodes the visible page before
 * updating the pager, so an unreadable record shows as a failure rather than a broken table.
 */
#include "screens/sales/sales_index.h"

#include <algorithm>
#include <numeric>

#include <QHBoxLayout>
#include <QThreadPool>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "components/common/activity_spinner.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/month_picker.h"
#include "controllers/async.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/parallel.h"
#include "screens/sales/bill_data_source.h"
#include "screens/sales/bill_table_delegate.h"
#include "db/created_at_reader.h"
#include "screens/sales/sale_detail.h"
#include "screens/sales/sales_icons.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/date_text.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

// Only year and month are compared; the day and time are ignored.
bool sameMonth(const QDate &a, const QDate &b) { return a.year() == b.year() && a.month() == b.month(); }

QPushButton *pageButton(const QIcon &icon, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(icon, QString(), parent);
    b->setObjectName(name);
    b->setFixedSize(36, 32);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    // The @ tokens are filled in by theme::sheet, and %1 and %2 by arg.
    b->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: @surface; border: 1px solid %1; border-radius: @radiusTag; }"
                                                 "QPushButton:disabled { background: %2; }"))
                         .arg(theme::css(theme::border()), theme::css(theme::disabledFill())));
    return b;
}

} // namespace

// selectedMonth_ starts at now, so the first load is the current month.
SalesIndex::SalesIndex(QWidget *parent) : QWidget(parent), selectedMonth_(Clock::now()) {
    setObjectName(QStringLiteral("salesIndex"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    QLabel *heading = title(QStringLiteral("Sales History"), {.color = theme::textDark(), .size = theme::textTotal}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    header->addWidget(heading, 1);
    monthChip_ = new QPushButton(sales_icons::calendar(theme::brand()), QString(), this);
    monthChip_->setObjectName(QStringLiteral("monthChip"));
    monthChip_->setCursor(Qt::PointingHandCursor);
    monthChip_->setIconSize(QSize(18, 18));
    monthChip_->setFixedHeight(38);
    monthChip_->setFont(theme::displayFont(theme::textLabel, 600));
    monthChip_->setStyleSheet(theme::chipSheet({.height = 38, .ground = theme::brandTint(22), .ink = theme::brand(),
                                                .edge = theme::brandTint(70), .padding = QString::fromLatin1(theme::padIconButton)}));
    connect(monthChip_, &QPushButton::clicked, this, &SalesIndex::chooseMonth);
    header->addWidget(monthChip_);
    column->addLayout(header);

    body_ = new QStackedWidget(this);
    spinner_ = new ActivitySpinner(theme::brand(), 36, body_);
    auto *spinnerPage = new QWidget(body_);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    // The spinner is created on body_ and then moved onto its own page, which is stack index 0,
    // the index setLoading shows.
    spinner_->setParent(spinnerPage);
    body_->addWidget(spinnerPage);

    tablePage_ = new QWidget(body_);
    auto *tableColumn = new QVBoxLayout(tablePage_);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(8);
    table_ = new QTableView(tablePage_);
    table_->setObjectName(QStringLiteral("billsTable"));
    model_ = new BillPageModel(table_);
    table_->setModel(model_);
    auto *delegate = new BillTableDelegate(table_);
    table_->setItemDelegate(delegate);
    connect(delegate, &BillTableDelegate::detailsClicked, this, &SalesIndex::openDetails);
    // No selection, editing or focus: the only interaction is the Details button, handled in the
    // delegate's editorEvent.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setIconSize(QSize(18, 18));
    table_->setWordWrap(false);
    QHeaderView *top = table_->horizontalHeader();
    // Every column stretches except actions, which is fixed at 110 px and so holds the 76 px
    // button after the 4 px inset.
    top->setSectionResizeMode(QHeaderView::Stretch);
    top->setSectionResizeMode(BillDataSource::actions, QHeaderView::Fixed);
    top->resizeSection(BillDataSource::actions, 110);
    top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    top->setFixedHeight(42);
    top->setHighlightSections(false);
    table_->setStyleSheet(theme::sheet(QStringLiteral("QTableView { background: @surface; alternate-background-color: @rowAlternate;"
                                                      " border: 1px solid %1; border-radius: @radiusControl; color: %2; font-size: @textBody; }"
                                                      "QTableView::item { padding: 0 8px; }"
                                                      "QHeaderView::section { background: %3; color: @onFill; border: none;"
                                                      " padding: 0 %4px; font-weight: 700; font-size: @textBody; }"))
                              .arg(theme::css(theme::border()), theme::css(theme::textDark()),
                                   theme::css(theme::brand()))
                              .arg(BillTableDelegate::kTextInset - 1)); // the heading's own margin adds one
    tableColumn->addWidget(table_, 1);

    auto *pager = new QHBoxLayout;
    pager->addStretch(1);
    previous_ = pageButton(icons::chevronLeft(theme::textDark()), QStringLiteral("previousPage"), tablePage_);
    pageLabel_ = text(QString(), {.color = theme::textDark(), .size = theme::textBody}, tablePage_);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    next_ = pageButton(icons::chevronRight(theme::textDark()), QStringLiteral("nextPage"), tablePage_);
    pager->addWidget(previous_);
    pager->addSpacing(10);
    pager->addWidget(pageLabel_);
    pager->addSpacing(10);
    pager->addWidget(next_);
    tableColumn->addLayout(pager);
    // setPage clamps the page to the valid range, so Previous on the first page stays there.
    // showPage then decodes the new page and refreshes the pager.
    connect(previous_, &QPushButton::clicked, this, [this] {
        model_->setPage(model_->page() - 1);
        showPage();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        model_->setPage(model_->page() + 1);
        showPage();
    });
    body_->addWidget(tablePage_);

    failure_ = new LoadStateView(body_);
    failure_->setObjectName(QStringLiteral("salesLoadFailure"));
    body_->addWidget(failure_);
    empty_ = new LoadStateView(body_);
    empty_->setObjectName(QStringLiteral("salesEmpty"));
    body_->addWidget(empty_);
    column->addWidget(body_, 1);

    monthChip_->setText(formatPattern(selectedMonth_, QStringLiteral("MMMM yyyy")));
    // This shows an empty table labelled "Page 1 of 1" until loadBills, called next, switches to
    // the spinner.
    body_->setCurrentWidget(tablePage_);
    showPage();
    loadBills();
}

std::optional<QPoint> SalesIndex::detailsPoint(int pageRow) const {
    const QModelIndex cell = model_->index(pageRow, BillDataSource::actions);
    // The index is invalid for a row beyond the model's rows, for example on a short last page.
    if (!cell.isValid()) return std::nullopt;
    return BillTableDelegate::detailsRect(table_->visualRect(cell)).center();
}

void SalesIndex::openDetails(int pageRow) {
    const int row = model_->sourceRow(pageRow);
    // Both guards keep a stray page row, negative or past the last bill, from reaching bill().
    if (pageRow >= 0 && row < model_->source().rowCount()) showSaleDetail(model_->source().bill(row));
}

int SalesIndex::billCount() const { return model_->source().rowCount(); }

void SalesIndex::setSelectedMonth(const QDateTime &month) {
    selectedMonth_ = month;
    monthChip_->setText(formatPattern(selectedMonth_, QStringLiteral("MMMM yyyy")));
    loadBills();
}

void SalesIndex::setLoading(bool loading) {
    loading_ = loading;
    // This only enters the spinner. Leaving it is up to showSource and showFailure, which each
    // pick the next page of the stack.
    if (loading) body_->setCurrentIndex(0);
}

void SalesIndex::loadBills() {
    // Each result handler captures its generation and drops its result if a newer load has started
    // since.
    const int generation = ++generation_;
    setLoading(true);
    if (sameMonth(selectedMonth_.date(), Clock::now().date())) {
        // The bills box is not filtered: a last-month bill still there belongs to this list too.
        // A busy month is a hundred thousand bills: they are read and sorted on a worker from a
        // copy of the box taken now.
        std::shared_ptr<const kevra::DetachedValues> taken;
        try {
            // Taking the snapshot can throw. The failure is then shown at once, and because the
            // generation is already bumped, any older load still pending is ignored.
            taken = DB::bills().detachedValues();
        } catch (...) {
            showFailure(errorText(std::current_exception()));
            return;
        }
        whenDone(this, runOnWorker(*QThreadPool::globalInstance(), [taken] {
            // Every bill of the box, newest first by its creation alone; a row is read in full when
            // it is first shown.
            const size_t n = taken->size();
            std::vector<qint64> at(n);
            // The bills are split into shares, each with its own CreatedAtReader, since a reader's
            // hour cache is not shared between threads.
            kevra::runShares(kevra::sharesFor(n, 1024), n, [&](unsigned, size_t begin, size_t end) {
                CreatedAtReader createdAt;
                for (size_t i = begin; i < end; ++i) at[i] = createdAt(*taken, i);
            });
            std::vector<size_t> order(n);
            std::iota(order.begin(), order.end(), size_t(0));
            // Descending times put the newest bill first, and stable_sort keeps equal times in box
            // order: at = [5, 9, 5] gives order [1, 0, 2].
            std::stable_sort(order.begin(), order.end(), [&at](size_t a, size_t b) { return at[a] > at[b]; });
            BillDataSource source = BillDataSource::ofTaken(taken, std::move(order));
            // The first page is decoded on the worker, so first showing it costs the main thread
            // nothing, and a bad record fails the future instead.
            source.decodeRows(0, BillPageModel::kRowsPerPage);
            return source;
        }), [this, generation](QFuture<BillDataSource> done) {
            if (generation != generation_) return;
            if (const auto error = failureOf(done)) return showFailure(*error);
            showSource(done.result());
        });
        return;
    }
    // Older months are read from the archive inside attempt, so a read error arrives as a failure
    // of the future.
    whenDone(this, attempt([month = selectedMonth_] { return SalesArchiver::getOlderSalesStoredForMonth(month); }),
             [this, generation](QFuture<StoredBills> done) {
                 if (generation != generation_) return;
                 if (const auto error = failureOf(done)) return showFailure(*error);
                 showSource(BillDataSource::ofStored(done.result()));
             });
}

void SalesIndex::showSource(BillDataSource source) {
    loading_ = false;
    // setSource also returns the model to the first page.
    model_->setSource(std::move(source));
    // An empty month gets the empty notice, naming the month, instead of a table with no rows.
    if (model_->source().rowCount() == 0) {
        empty_->showEmpty(QStringLiteral("No sales in %1").arg(formatPattern(selectedMonth_, QStringLiteral("MMMM yyyy"))),
                          sales_icons::receipt(theme::textGrey()),
                          QStringLiteral("Completed sales appear here. Choose another month above to see its sales."));
        body_->setCurrentWidget(empty_);
        return;
    }
    body_->setCurrentWidget(tablePage_);
    showPage();
}

void SalesIndex::showFailure(const QString &reason) {
    loading_ = false;
    failure_->showReadFailure(QStringLiteral("the bills"), reason);
    body_->setCurrentWidget(failure_);
}

void SalesIndex::showPage() {
    const int first = model_->sourceRow(0);
    try {
        // An unreadable record on this page throws; the failure view then replaces the table and
        // the pager is left as it was.
        model_->source().decodeRows(first, first + BillPageModel::kRowsPerPage);
    } catch (...) {
        showFailure(errorText(std::current_exception()));
        return;
    }
    const int pages = model_->pageCount();
    // The label counts pages from 1, while the model counts them from 0.
    pageLabel_->setText(QStringLiteral("Page %1 of %2").arg(model_->page() + 1).arg(pages));
    previous_->setEnabled(model_->page() > 0);
    // With three pages, page index 2 has no next page, so Next is disabled.
    next_->setEnabled(model_->page() + 1 < pages);
}

void SalesIndex::chooseMonth() {
    const QDateTime now = Clock::now();
    // The picker offers months from January 2020, and is given the current choice and the present
    // time.
    whenDone(this, showMonthPicker(this, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), selectedMonth_, now),
             [this](QFuture<std::optional<QDateTime>> done) {
                 // A failed or dismissed picker, or one that returns no month, leaves the
                 // selection and the list unchanged.
                 if (failureOf(done) || done.resultCount() == 0) return;
                 if (const std::optional<QDateTime> month = done.result()) setSelectedMonth(*month);
             });
}

} // namespace tillora

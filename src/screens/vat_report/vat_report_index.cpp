/*
 * Shows the monthly VAT report for a month chosen from a chip in the title bar. A stacked widget
 * switches between a spinner, a failure view and a scrolling report body. load reads the report
 * asynchronously and tags each request with a generation number, so only the latest answer is
 * shown; showReport then builds fresh header and summary cards and swaps them into the scroll
 * area. The archive is acquired when the page is built and released by the destructor, unless
 * acquiring it failed.
 */
#include "screens/vat_report/vat_report_index.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "components/common/activity_spinner.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/snack_messenger.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "controllers/async.h"
#include "db/sales_archiver.h"
#include "components/common/date_picker.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// The icons are drawn as line shapes on the shared 24-unit grid.
QIcon calendarIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='5' width='18' height='16' rx='2'/><path d='M3 10h18'/>"
                                          "<path d='M8 3v4'/><path d='M16 3v4'/>"),
                           c);
}
QIcon dropDownIcon(const QColor &c) { return icons::lineIcon(QStringLiteral("<path d='M7 10l5 5 5-5'/>"), c); }
QIcon downloadIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M12 4v11'/><path d='M7 10l5 5 5-5'/><path d='M5 20h14'/>"), c);
}

QString monthText(const QDateTime &month) { return formatPattern(month, QStringLiteral("MMMM yyyy")); }

// The frame's object name also keys its style sheet, so each card gets its own rule.
QFrame *card(const QString &name, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(theme::cardSheet(name));
    return frame;
}

// A summary row's background tint, and whether its cells use weight 700 instead of 500.
struct RowLook {
    QColor tint;
    bool bold = false;
};

} // namespace

VatReportIndex::VatReportIndex(QWidget *parent) : QWidget(parent), selectedMonth_(Clock::now()) {
    setObjectName(QStringLiteral("vatReportIndex"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *bar = new QHBoxLayout;
    QLabel *heading = title(QStringLiteral("VAT Report"), {.color = theme::textDark(), .size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    bar->addWidget(heading, 1);
    monthChip_ = new QPushButton(this);
    monthChip_->setObjectName(QStringLiteral("monthChip"));
    monthChip_->setCursor(Qt::PointingHandCursor);
    monthChip_->setFixedHeight(40);
    monthChip_->setAutoDefault(false);
    monthChip_->setStyleSheet(QStringLiteral("#monthChip { background: %1; border-radius: %2px; padding: 0 12px; }")
                                  .arg(theme::css(theme::brandTint(26)))
                                  .arg(theme::pill(40)));
    auto *chipRow = new QHBoxLayout(monthChip_);
    chipRow->setContentsMargins(14, 0, 10, 0);
    chipRow->setSpacing(8);
    auto *calendar = new QLabel(monthChip_);
    calendar->setPixmap(calendarIcon(theme::brand()).pixmap(18, 18));
    chipRow->addWidget(calendar);
    QLabel *chipText = text(monthText(selectedMonth_), {.color = theme::brand(), .fontWeight = 600, .size = theme::textLabel}, monthChip_);
    chipText->setObjectName(QStringLiteral("monthChipText"));
    chipRow->addWidget(chipText);
    auto *arrow = new QLabel(monthChip_);
    arrow->setPixmap(dropDownIcon(theme::brand()).pixmap(18, 18));
    chipRow->addWidget(arrow);
    // The labels let mouse events through, so a click anywhere on the chip reaches the button.
    for (QLabel *l : {calendar, chipText, arrow}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The extra 8 pixels sit on top of the layout's hint, so the chip's padding never clips the
    // month text.
    monthChip_->setMinimumWidth(chipRow->sizeHint().width() + 8);
    connect(monthChip_, &QPushButton::clicked, this, &VatReportIndex::selectMonth);
    bar->addWidget(monthChip_);
    column->addLayout(bar);

    pages_ = new QStackedWidget(this);
    spinnerPage_ = new QWidget(pages_);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addWidget(new ActivitySpinner(theme::brand(), 36, spinnerPage_), 0, Qt::AlignCenter);
    failure_ = new LoadStateView(pages_);
    failure_->setObjectName(QStringLiteral("vatReportFailure"));
    auto *failurePage = new QWidget(pages_);
    auto *failureLayout = new QVBoxLayout(failurePage);
    failureLayout->addWidget(failure_);
    failureLayout->addStretch(1);
    scroll_ = scrollArea(pages_, {.transparent = true});
    pages_->addWidget(spinnerPage_);
    pages_->addWidget(failurePage);
    pages_->addWidget(scroll_);
    column->addWidget(pages_, 1);

    // Earlier months are read from the archive. Holding it while the page is shown spares reading
    // its whole file again for every month picked.
    archiveHeld_ = std::make_shared<bool>(true);
    // archiveHeld_ starts true and is shared with the callback, which may finish after the page is
    // gone; it is cleared only when acquiring failed, so the destructor never releases an archive
    // that was not acquired.
    onUiThread(attempt([] { return SalesArchiver::acquireArchive(); }), [held = archiveHeld_](QFuture<kevra::BoxPtr> f) {
        if (failureOf(f)) *held = false; // nothing acquired, nothing to release
    });
    load();
}

VatReportIndex::~VatReportIndex() {
    if (*archiveHeld_) SalesArchiver::releaseArchive();
}

bool VatReportIndex::isLoading() const { return pages_->currentWidget() == spinnerPage_; }

void VatReportIndex::selectMonth() {
    const QDateTime now = Clock::now();
    // The range runs from the first day of 2020 to today, opening on the year list at the selected
    // month.
    whenDone(this,
             DateChooser::current().chooseDate(
                 this, {.first = QDate(2020, 1, 1), .initial = selectedMonth_.date(), .last = now.date(), .yearMode = true}),
             [this](QFuture<std::optional<QDate>> picked) {
                 // A cancelled pick or an empty future leaves the month as it was; a picked date
                 // becomes the start of its day.
                 if (picked.resultCount() > 0 && picked.result()) setSelectedMonth(picked.result()->startOfDay());
             });
}

void VatReportIndex::setSelectedMonth(const QDateTime &month) {
    selectedMonth_ = month;
    if (auto *chipText = monthChip_->findChild<QLabel *>(QStringLiteral("monthChipText")))
        chipText->setText(monthText(month));
    // Month names differ in length ("May" against "September"), so the chip's minimum width is
    // taken again from its layout.
    monthChip_->setMinimumWidth(monthChip_->layout()->sizeHint().width() + 8);
    load();
}

void VatReportIndex::load() {
    // Each load gets a new number. If month A is asked for (generation 1) and then month B
    // (generation 2), A's result arrives with 1 != 2 and is dropped.
    const int generation = ++generation_;
    const QDate month = selectedMonth_.date();
    // A report already shown stays while the next one is read; the spinner is for the first.
    if (!report_) pages_->setCurrentWidget(spinnerPage_);
    whenDone(this, attempt([&] { return VATCalculations::loadMonthlyVATReport(month.year(), month.month()); }),
             [this, generation](QFuture<VATReportData> done) {
                 if (generation != generation_) return; // a later month was asked for meanwhile
                 if (const std::optional<QString> reason = failureOf(done)) {
                     failure_->showReadFailure(QStringLiteral("the VAT report"), *reason);
                     // Index 1 is the failure page, the second page added to the stack.
                     pages_->setCurrentIndex(1);
                     return;
                 }
                 showReport(done.result());
             });
}

void VatReportIndex::showReport(const VATReportData &report) {
    // Storing the report is what makes later loads keep this body on screen instead of returning
    // to the spinner.
    report_ = report;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("vatReportBody"));
    theme::setLook(body, theme::Look::clear);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(16);
    column->addWidget(buildHeaderCard(body));
    column->addWidget(buildVATSummary(report, body));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPointer<VatReportIndex> self(this);
    exportButton_ = primaryButton(downloadIcon(theme::onFill()), QStringLiteral("Export Report"), [self] {
        if (!self) return;
        SnackMessenger::of(self->window())
            ->show(QStringLiteral("Export functionality coming soon"), theme::notice(), icons::infoCircle(), 4000);
    }, {}, body);
    exportButton_->setObjectName(QStringLiteral("exportReportButton"));
    buttons->addWidget(exportButton_);
    column->addLayout(buttons);
    column->addStretch(1);
    // The previous body is taken out of the scroll area before the new one is set, and it is
    // deleted through the event loop.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(body);
    pages_->setCurrentWidget(scroll_);
}

QWidget *VatReportIndex::buildHeaderCard(QWidget *parent) {
    QFrame *frame = card(QStringLiteral("vatHeaderCard"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    auto *store = new QVBoxLayout;
    store->setSpacing(4);
    QLabel *name = title(StoreConfigs::storeName(), {.color = theme::textDark(), .size = theme::textDisplay}, frame);
    name->setObjectName(QStringLiteral("storeName"));
    store->addWidget(name);
    QLabel *address = text(StoreConfigs::storeAddress(), {.color = theme::textGrey(), .size = theme::textBody}, frame);
    address->setObjectName(QStringLiteral("storeAddress"));
    store->addWidget(address);
    top->addLayout(store, 1);
    // The TRN box is added only when a tax number is configured; otherwise the store details take
    // the full width.
    if (TaxConfigs::hasTaxNumber()) {
        auto *trn = new QFrame(frame);
        trn->setObjectName(QStringLiteral("trnBox"));
        trn->setStyleSheet(theme::groundSheet(QStringLiteral("trnBox"), theme::brandTint(22), theme::radiusControl));
        auto *trnColumn = new QVBoxLayout(trn);
        trnColumn->setContentsMargins(14, 8, 14, 8);
        trnColumn->setSpacing(2);
        QLabel *label = text(QStringLiteral("TRN"), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textSmall}, trn);
        label->setObjectName(QStringLiteral("trnLabel"));
        trnColumn->addWidget(label);
        QLabel *number = text(TaxConfigs::businessTaxNumber(), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLabel}, trn);
        number->setObjectName(QStringLiteral("trnNumber"));
        trnColumn->addWidget(number);
        top->addWidget(trn, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    auto *rule = new QFrame(frame);
    rule->setFixedHeight(1);
    theme::setLook(rule, theme::Look::divider);
    column->addWidget(rule);
    // The caption takes its month from selectedMonth_, in upper case.
    QLabel *caption = text(QStringLiteral("VAT PAYABLE REPORT FOR THE MONTH OF ") + monthText(selectedMonth_).toUpper(),
                           {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLabel, .textAlign = Qt::AlignCenter},
                           frame);
    caption->setObjectName(QStringLiteral("reportCaption"));
    column->addWidget(caption);
    return frame;
}

QWidget *VatReportIndex::buildVATSummary(const VATReportData &r, QWidget *parent) {
    QFrame *frame = card(QStringLiteral("vatSummaryCard"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);
    QLabel *heading = title(QStringLiteral("VAT Summary"), {.color = theme::brand(), .size = theme::textTitle}, frame);
    heading->setObjectName(QStringLiteral("summaryTitle"));
    column->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    // The particulars column is weighted 3 and each number column 2.
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, c == 0 ? 3 : 2);
    auto addRow = [&](int row, const QStringList &cells, const RowLook &look, const QString &name,
                      std::optional<QColor> vatColour = std::nullopt) {
        // The band is created before its cells and spans all four columns, so the cells, being
        // later siblings, draw on top of its tint.
        auto *band = new QFrame(frame);
        band->setObjectName(name);
        band->setStyleSheet(theme::groundSheet(name, look.tint, theme::radiusTag));
        grid->addWidget(band, row, 0, 1, 4);
        for (int c = 0; c < 4; ++c) {
            QColor colour = theme::textDark();
            if (c == 2 && vatColour) colour = *vatColour;
            QLabel *cell = text(cells[c], {.color = colour, .fontWeight = look.bold ? 700 : 500, .size = theme::textLabel,
                                           .textAlign = c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                               : Qt::AlignRight | Qt::AlignVCenter},
                                frame);
            // Each cell is named after its row plus its column index, for example "salesRow_2" for
            // the sales VAT.
            cell->setObjectName(QStringLiteral("%1_%2").arg(name).arg(c));
            cell->setContentsMargins(12, 10, 12, 10);
            grid->addWidget(cell, row, c);
        }
    };
    // Every amount is shown with exactly two decimals.
    auto money = [](double v) { return toFixed(v, 2); };
    addRow(0, {QStringLiteral("Particulars"), QStringLiteral("Amount"), QStringLiteral("VAT"), QStringLiteral("Total")},
           {theme::vatHeader(), true}, QStringLiteral("headerRow"));
    addRow(1, {QStringLiteral("Total Sales / Output VAT"), money(r.salesAmount), money(r.salesVat), money(r.salesTotal)},
           {theme::vatSales()}, QStringLiteral("salesRow"));
    addRow(2, {QStringLiteral("Total Purchases / Input VAT"), money(r.purchaseAmount), money(r.purchaseVat),
               money(r.purchaseTotal)},
           {theme::vatPurchases()}, QStringLiteral("purchasesRow"));
    addRow(3, {QStringLiteral("Net Sales / VAT Payable"), money(r.netAmount), money(r.netVat), money(r.netTotal)},
           {theme::vatNet(), true}, QStringLiteral("netRow"),
           r.netVat >= 0 ? theme::success() : theme::failure());
    column->addLayout(grid);
    return frame;
}

} // namespace tillora

/*
 * Shows who owes money and today's credit movement, and lets the user change a balance. The
 * constructor lays out the header, an empty stats row and a scroll area. loadData then reads
 * everything, sums the balances and rebuilds the three StatCards and the body, which holds either
 * CreditCards or a load state. A tapped card, or a customer picked through Add Credit, opens the
 * update dialog, whose success calls loadData again. Replaced widgets are deleted later, so they
 * are tracked through QPointer lists.
 */
#include "screens/credits/credits_page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "screens/credits/credit_icons.h"
#include "screens/credits/update_credit_dialog.h"
#include "screens/customers/customer_forms.h"
#include "utils/money_amount.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Bundled so one read returns everything and a failure in any part fails the whole read.
struct CreditData {
    std::vector<CustomerModel> customers;
    double given = 0.0;
    double collected = 0.0;
};

// valueOrThrow turns a failed customer read into an exception for loadData's readOrError. The
// stable sort puts the largest balance first and keeps store order among equals: balances 50, 80,
// 50 become 80, then the two 50s as read.
CreditData readCredits() {
    CreditData data{CustomerDB::getCustomersWithCredit().valueOrThrow(), CustomerDB::getCreditsAddedToday(),
                    CustomerDB::getCreditsCollectedToday()};
    std::stable_sort(data.customers.begin(), data.customers.end(),
                     [](const CustomerModel &a, const CustomerModel &b) { return a.creditBalance > b.creditBalance; });
    return data;
}

// Checks the widget itself, then each parent upward, and returns the first OverlayDialog or null.
OverlayDialog *dialogHolding(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) return dialog;
    return nullptr;
}

} // namespace

// Title and amount are kept as given so the accessors need not read labels back; the fixed height
// of 128 keeps the three cards level.
StatCard::StatCard(const QString &titleText, double amount, const QColor &color, const QIcon &icon,
                   const QString &subtitleText, QWidget *parent)
    : QFrame(parent), title_(titleText), amount_(amount) {
    setObjectName(QStringLiteral("statCard"));
    theme::setLook(this, theme::Look::card);
    setFixedHeight(128);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *badge = new QLabel(this);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    // The icon sits on the card's colour at alpha 32 of 255, a faint wash of the subtitle's hue.
    QColor tint = color;
    tint.setAlpha(32);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; border: none; }").arg(theme::css(tint)).arg(theme::pill(34)));
    badge->setPixmap(icon.pixmap(20, 20));
    head->addWidget(badge);
    QLabel *heading = text(titleText, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, this);
    heading->setObjectName(QStringLiteral("statTitle"));
    head->addWidget(heading, 1);
    column->addLayout(head);
    currency_ = new Currency(amount, theme::textDark(), theme::textPage, theme::textDisplay, 700, this);
    currency_->setObjectName(QStringLiteral("statAmount"));
    column->addWidget(currency_);
    subtitle_ = text(subtitleText, {.color = color, .fontWeight = 500, .size = theme::textCaption}, this);
    subtitle_->setObjectName(QStringLiteral("statSubtitle"));
    column->addWidget(subtitle_);
}

QString StatCard::subtitle() const { return subtitle_->text(); }

// currency_ is declared as a plain widget; the cast holds because the constructor always stores a
// Currency there.
QString StatCard::amountText() const { return static_cast<Currency *>(currency_)->amountLabel()->text(); }

CreditCard::CreditCard(const CustomerModel &customer, QWidget *parent) : QAbstractButton(parent), customer_(customer) {
    setObjectName(QStringLiteral("creditCard"));
    setCursor(Qt::PointingHandCursor);
    // Pinned to the size hint, 200 by 182, so every card takes the same space in the grid.
    setFixedSize(sizeHint());
    setAccessibleName(customer.fullName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    QLabel *name = tillora::text(customer.fullName, {.color = theme::textDark(), .fontWeight = 700, .overflow = TextOverflow::ellipsis,
                                            .size = theme::textLabel},
                        this);
    name->setObjectName(QStringLiteral("creditName"));
    head->addWidget(name, 1);
    auto *dots = new QLabel(this);
    dots->setPixmap(credit_icons::moreDots(theme::textGrey()).pixmap(16, 16));
    head->addWidget(dots);
    column->addLayout(head);
    QLabel *phone = tillora::text(customer.shownPhone(), {.color = theme::textGrey(), .overflow = TextOverflow::ellipsis, .size = theme::textCaption}, this);
    phone->setObjectName(QStringLiteral("creditPhone"));
    column->addWidget(phone);
    column->addStretch(1);
    QLabel *due = tillora::text(QStringLiteral("Balance Due"), {.color = theme::textGrey(), .fontWeight = 500, .size = theme::textSmall}, this);
    column->addWidget(due);
    balance_ = new Currency(customer.creditBalance, theme::dangerDark(), theme::textDisplay, theme::textTitle, 700, this);
    balance_->setObjectName(QStringLiteral("creditBalance"));
    column->addWidget(balance_);
    // Every child made above ignores the mouse, so a press on a label reaches the button and emits
    // clicked; widgets added after this line lack the attribute.
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CreditCard::balanceText() const { return static_cast<Currency *>(balance_)->amountLabel()->text(); }

// QAbstractButton draws nothing itself, so the tinted card background is painted here.
void CreditCard::paintEvent(QPaintEvent *) {
    theme::paintTintedCard(this);
}

CreditsPage::CreditsPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("creditsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *heading = title(QStringLiteral("Credits Manager"), {.color = theme::textDark(), .size = theme::textFigure}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(heading);
    titles->addWidget(text(QStringLiteral("Overview of outstanding balances"), {.color = theme::textGrey(), .size = theme::textCaption}, this));
    header->addLayout(titles, 1);
    addCredit_ = headerButton(icons::plus(theme::onFill()), QStringLiteral("Add Credit"), HeaderButtonStyle::filled, 18, this);
    addCredit_->setObjectName(QStringLiteral("addCreditButton"));
    connect(addCredit_, &QPushButton::clicked, this, &CreditsPage::openAddCredit);
    header->addWidget(addCredit_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    statsRow_ = new QWidget(this);
    auto *stats = new QHBoxLayout(statsRow_);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(16);
    column->addWidget(statsRow_);

    scroll_ = scrollArea(this, {.transparent = true});
    column->addWidget(scroll_, 1);

    loadData();
}

// A failed read clears the list and today's totals, so the stats show zeros beside the failure.
// The total is summed from the customers and rounded to the cent: 0.1 plus 0.2 gives
// 0.30000000000000004, which is stored as 0.3.
void CreditsPage::loadData() {
    const ReadResult<CreditData> read = readOrError(readCredits);
    if (read.ok()) {
        customers_ = read.value->customers;
        givenToday_ = read.value->given;
        collectedToday_ = read.value->collected;
    } else {
        customers_.clear();
        givenToday_ = collectedToday_ = 0.0;
    }
    double total = 0.0;
    for (const CustomerModel &c : customers_) total += c.creditBalance;
    totalOutstanding_ = roundToCents(total);
    rebuildStats();
    rebuildBody(read.error);
}

// Old stat cards leave the row and are deleted later; entries already gone are skipped. Subtitles
// follow the data: 3 customers give "3 customers pending", and a total of 0 for today picks the
// "No ..." wording.
void CreditsPage::rebuildStats() {
    auto *row = static_cast<QHBoxLayout *>(statsRow_->layout());
    for (const QPointer<StatCard> &card : stats_)
        if (card) {
            row->removeWidget(card);
            card->deleteLater();
        }
    stats_.clear();
    const QString pending = QString::number(customers_.size()) + QStringLiteral(" customers pending");
    const QString given = givenToday_ > 0 ? QStringLiteral("Credits added") : QStringLiteral("No credits added");
    const QString collected = collectedToday_ > 0 ? QStringLiteral("Payments received")
                                                  : QStringLiteral("No payments received");
    // Each card gets stretch 1, so the three share the row's width equally.
    for (StatCard *card : {new StatCard(QStringLiteral("Total Outstanding"), totalOutstanding_, theme::notice(),
                                        credit_icons::wallet(theme::notice()), pending, statsRow_),
                           new StatCard(QStringLiteral("Given Today"), givenToday_, theme::failure(), credit_icons::arrowUp(theme::failure()), given,
                                        statsRow_),
                           new StatCard(QStringLiteral("Collected Today"), collectedToday_, theme::accentGreen(),
                                        credit_icons::arrowDown(theme::accentGreen()), collected, statsRow_)}) {
        row->addWidget(card, 1);
        stats_.emplace_back(card);
    }
}

// The tracking lists are cleared first, because their widgets go with the old body. takeWidget
// detaches that body so the scroll area will not delete it, and deleteLater removes it from the
// event loop.
void CreditsPage::rebuildBody(const QString &readError) {
    cards_.clear();
    loadState_ = nullptr;
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("creditsBody"));
    theme::setLook(body, theme::Look::clear);
    // A read error wins over an empty list: a failed read also leaves customers_ empty, yet it is
    // the failure that is shown.
    if (!readError.isEmpty() || customers_.empty()) {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        loadState_ = new LoadStateView(body);
        if (!readError.isEmpty())
            loadState_->showReadFailure(QStringLiteral("credits"), readError);
        else
            loadState_->showEmpty(QStringLiteral("No outstanding credits!"), icons::checkCircle(theme::accentGreen()));
        column->addWidget(loadState_);
        column->addStretch(1);
    } else {
        auto *grid = new FlowLayout(12, FlowLayout::Rows::left, body);
        for (const CustomerModel &customer : customers_) {
            auto *card = new CreditCard(customer, body);
            // The lambda holds its own copy of the customer, so the dialog gets the card's data
            // even after a reload replaces customers_.
            connect(card, &QAbstractButton::clicked, this, [this, customer] { showUpdateDialog(customer); });
            grid->addWidget(card);
            cards_.emplace_back(card);
        }
    }
    scroll_->setWidget(body);
}

OverlayDialog *CreditsPage::showUpdateDialog(const CustomerModel &customer) {
    // The dialog may outlive the page (the tab was left while it was open).
    QPointer<CreditsPage> self(this);
    // A successful update reloads the page, rebuilding the cards and stats with the new balance.
    return showUpdateCreditDialog(customer, [self] {
        if (self) self->loadData();
    });
}

void CreditsPage::openAddCredit() {
    QPointer<CreditsPage> self(this);
    auto pickerDialog = std::make_shared<QPointer<OverlayDialog>>();
    SelectCustomer *picker = selectCustomer([self, pickerDialog](const CustomerModel &customer) {
        // As the counter's actions do: close the dialog on top once. For a customer just added that
        // is the add form, which then closes the picker; the update dialog must wait for that, or
        // the form would close it instead of the picker.
        if (OverlayDialog *top = topmostDialog()) top->accept();
        auto open = [self, customer] {
            if (self) self->showUpdateDialog(customer);
        };
        // With no picker dialog, or one already finished, the update dialog opens now; otherwise
        // it opens once on that dialog's finished signal, and the connection goes with the dialog.
        const QPointer<OverlayDialog> dialog = *pickerDialog;
        if (!dialog || dialog->isFinished()) {
            open();
            return;
        }
        QObject::connect(dialog, &OverlayDialog::finished, dialog, [open](int) { open(); }, Qt::SingleShotConnection);
    });
    *pickerDialog = dialogHolding(picker);
}

// Skips cards already deleted, as after a rebuild, so callers get live widgets only.
QList<CreditCard *> CreditsPage::cards() const {
    QList<CreditCard *> out;
    for (const QPointer<CreditCard> &card : cards_)
        if (card) out << card;
    return out;
}

QList<StatCard *> CreditsPage::statCards() const {
    QList<StatCard *> out;
    for (const QPointer<StatCard> &card : stats_)
        if (card) out << card;
    return out;
}

} // namespace tillora

/*
 * Builds the purchases page: a heading, a row of four statistics cards, and a tab widget holding
 * PurchasesTab and VendorsTab. The statistics are read from PurchaseDB::getStatistics once, in the
 * constructor. If that read fails, a LoadStateView showing the error takes the place of the card
 * row, and the tabs are still built below it. Each card keeps its label in a dynamic property and
 * names its value widget "cardValue", so cardValue can later find a card by label and read back
 * the text it shows.
 */
#include "screens/purchases/purchase_index.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/load_state.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "screens/purchases/purchase_widgets.h"
#include "screens/purchases/purchases_tab.h"
#include "screens/purchases/vendors_tab.h"
#include "utils/formatting.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Any value that is not an int shows as "0" instead of failing: a missing key, a double or a
// string.
QString countText(const kevra::Map &stats, const char *key) {
    const kevra::Value v = stats.value(key);
    return v.isInt() ? QString::number(v.toInt()) : QStringLiteral("0");
}

// Accepts a double or an int and widens an int, so an int 1250 becomes 1250.0 before
// formatNumberToFixed. Any other kind of value counts as 0.0.
QString amountText(const kevra::Map &stats, const char *key) {
    const kevra::Value v = stats.value(key);
    const double amount = v.isDouble() ? v.toDouble() : v.isInt() ? double(v.toInt()) : 0.0;
    return formatNumberToFixed(amount).toString();
}

} // namespace

PurchaseIndex::PurchaseIndex(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseIndex"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    QLabel *heading = title(QStringLiteral("Purchase Management"), {.color = theme::textDark(), .size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(heading);
    column->addWidget(text(QStringLiteral("Manage vendors and purchase orders"), {.color = theme::textGrey(), .size = theme::textBody}, this));

    // stats.value is dereferenced only inside the ok() branch, so the failure branch uses nothing
    // but stats.error.
    const ReadResult<kevra::Map> stats = readOrError([] { return PurchaseDB::getStatistics(); });
    if (stats.ok()) {
        auto *cards = new QHBoxLayout;
        cards->setSpacing(14);
        const kevra::Map &s = *stats.value;
        cards->addWidget(summaryCard(QStringLiteral("Total Purchases"), countText(s, "totalPurchases"),
                                     purchase_ui::cartIcon(theme::accentBlueMid()), theme::accentBlueMid(), false, this));
        cards->addWidget(summaryCard(QStringLiteral("Pending Orders"), countText(s, "pendingCount"),
                                     purchase_ui::pendingIcon(theme::notice()), theme::notice(), false, this));
        // The two amount cards pass isCurrency = true, which makes summaryCard build a Currency
        // widget. The two count cards get a plain bold label instead.
        cards->addWidget(summaryCard(QStringLiteral("Total Spent"), amountText(s, "totalAmount"),
                                     purchase_ui::walletIcon(theme::success()), theme::success(), true, this));
        cards->addWidget(summaryCard(QStringLiteral("Pending Amount"), amountText(s, "pendingAmount"),
                                     purchase_ui::receiptIcon(theme::accentPurpleMid()), theme::accentPurpleMid(), true, this));
        column->addLayout(cards);
    } else {
        // When the read fails, no summary cards exist, so cardValue returns an empty string for
        // every label.
        auto *failure = new LoadStateView(this);
        failure->showReadFailure(QStringLiteral("purchase statistics"), stats.error);
        column->addWidget(failure);
    }

    // The tabs are added after the cards, and stretch factor 1 on the addWidget call below gives
    // them all the remaining height.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("purchaseTabs"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setFont(theme::displayFont(theme::textLabel, 600));
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 24px; color: %1; border: none; }"
                                        "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
                             .arg(theme::css(theme::textGrey()), theme::css(theme::brand())));
    purchases_ = new PurchasesTab(tabs_);
    vendors_ = new VendorsTab(tabs_);
    tabs_->addTab(purchases_, QStringLiteral("Purchases"));
    tabs_->addTab(vendors_, QStringLiteral("Vendors"));
    column->addWidget(tabs_, 1);
}

// Lays out a fixed 84 px card with a 44 px icon badge, followed by the caption above the value.
QWidget *PurchaseIndex::summaryCard(const QString &label, const QString &value, const QIcon &icon,
                                    const QColor &colour, bool isCurrency, QWidget *parent) {
    QFrame *card = purchase_ui::card(QStringLiteral("summaryCard"), parent);
    // This property is the key that cardValue matches on, so it must equal the label text exactly.
    card->setProperty("label", label);
    card->setFixedHeight(84);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto *badge = new QLabel(card);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icon.pixmap(24, 24));
    // The badge background is the card's colour at alpha 30, under an icon drawn in the full
    // colour.
    badge->setStyleSheet(theme::iconTileSheet(theme::withAlpha(colour, 30)));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(label, {.color = theme::textGrey(), .size = theme::textCaption}, card));
    QWidget *shown = nullptr;
    // In the currency branch, the name "cardValue" goes on the Currency widget's amount label.
    // That way both branches leave a QLabel with that name for cardValue to find.
    if (isCurrency) {
        auto *amount = new Currency(value, theme::textDark(), theme::textHeading, theme::textTitle, 700, card);
        amount->amountLabel()->setObjectName(QStringLiteral("cardValue"));
        shown = amount;
    } else {
        QLabel *count = text(value, {.color = theme::textDark(), .fontWeight = 700, .size = theme::textHeading}, card);
        count->setObjectName(QStringLiteral("cardValue"));
        shown = count;
    }
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return card;
}

// Walks every child frame named "summaryCard" and takes the first whose label property matches. It
// then returns the text of that card's "cardValue" label. If no card matches, or the card has no
// such label, the result is an empty string.
QString PurchaseIndex::cardValue(const QString &label) const {
    for (QFrame *card : findChildren<QFrame *>(QStringLiteral("summaryCard")))
        if (card->property("label").toString() == label)
            if (auto *value = card->findChild<QLabel *>(QStringLiteral("cardValue"))) return value->text();
    return {};
}

} // namespace tillora

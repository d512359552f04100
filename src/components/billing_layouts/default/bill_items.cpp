/*
 * Draws the cart as a stacked widget: an empty page that carries the last sale's change, and a
 * table page with a header and a scrolling column of BillItemRow widgets. setItems keeps one row
 * per line, adding or deleting rows at the end and redrawing only the lines that differ from the
 * previous list. Each row's plus, minus and quantity buttons call back into BillItems, which turns
 * them into quantity updates, removals or the quantity dialog through the two callbacks given at
 * construction. The header and the rows share column widths so their columns line up.
 */
#include "components/billing_layouts/default/bill_items.h"

#include "components/billing_layouts/common/last_change.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout.h"
#include "components/common/currency.h"
#include "components/common/elided_label.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "utils/formatting.h"

namespace tillora {

namespace {

// Column widths of header and rows; the name takes what is left.
constexpr int kSlWidth = 44;
constexpr int kBarcodeWidth = 124;
constexpr int kQtyWidth = 186;
constexpr int kMoneyWidth = 104;
// The fixed height of each row, with room for the 40-pixel step buttons.
constexpr int kRowHeight = 56;

// Header and rows use this same margin and spacing, which together with the shared widths keeps
// their columns aligned.
QHBoxLayout *columnsRow(QWidget *owner) {
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    return row;
}

QPushButton *stepButton(const QString &label, const QColor &color, QWidget *parent) {
    auto *b = new QPushButton(label, parent);
    // Never default and never focused, so the Enter key does not press a stepper.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(40, 40);
    b->setStyleSheet(theme::filledButtonSheet(color, theme::radiusControl) +
                     theme::sheet(QStringLiteral("QPushButton { font-size: @textDisplay; font-weight: 700; }")));
    return b;
}

// Starts at 0 and is fixed to the money column width; display sets the amount.
Currency *money(QWidget *parent, int weight = 500) {
    auto *c = new Currency(0.0, theme::textDark(), theme::textLead, theme::textBody, weight, parent);
    c->setFixedWidth(kMoneyWidth);
    return c;
}

// Only the amount label's text changes; the rest of the Currency widget stays as built.
void setAmount(Currency *c, double amount) { c->amountLabel()->setText(formatCurrencyAmount(amount)); }

} // namespace

BillItemRow::BillItemRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billItemRow"));
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_StyledBackground);
    auto *row = columnsRow(this);
    sl_ = text(QString(), {.color = theme::textGrey(), .size = theme::textLabel}, this);
    sl_->setFixedWidth(kSlWidth);
    barcode_ = new ElidedLabel(QString(), this);
    barcode_->setFixedWidth(kBarcodeWidth);
    barcode_->setStyleSheet(theme::sheet(QStringLiteral("color: @textGrey; font-size: @textBody;")));
    name_ = new ElidedLabel(QString(), this);
    name_->setStyleSheet(theme::sheet(QStringLiteral("color: @textDark; font-size: @textLead; font-weight: 600;")));
    name_->setMinimumWidth(80);

    auto *qty = new QWidget(this);
    qty->setFixedWidth(kQtyWidth);
    auto *qtyRow = new QHBoxLayout(qty);
    qtyRow->setContentsMargins(0, 0, 0, 0);
    qtyRow->setSpacing(6);
    minus_ = stepButton(QStringLiteral("\u2212"), theme::failure(), qty);
    minus_->setObjectName(QStringLiteral("minus"));
    quantity_ = new QPushButton(qty);
    quantity_->setObjectName(QStringLiteral("quantity"));
    quantity_->setAutoDefault(false);
    quantity_->setFocusPolicy(Qt::NoFocus);
    quantity_->setCursor(Qt::PointingHandCursor);
    quantity_->setFixedSize(64, 40);
    quantity_->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: @surface; color: %1; border: 1px solid %2;"
                                                         " border-radius: @radiusControl; font-size: @textLead; font-weight: 700; }"))
                                 .arg(theme::css(theme::textDark()), theme::css(theme::border())));
    plus_ = stepButton(QStringLiteral("+"), theme::success(), qty);
    plus_->setObjectName(QStringLiteral("plus"));
    unit_ = text(QString(), {.color = theme::textGrey(), .size = theme::textBody}, qty);
    qtyRow->addWidget(minus_);
    qtyRow->addWidget(quantity_);
    qtyRow->addWidget(plus_);
    qtyRow->addWidget(unit_, 1);

    price_ = money(this);
    vat_ = money(this);
    total_ = money(this, 700);

    row->addWidget(sl_);
    row->addWidget(barcode_);
    row->addWidget(name_, 1);
    row->addWidget(qty);
    row->addWidget(price_);
    row->addWidget(vat_);
    row->addWidget(total_);

    // Each button hands on a copy of the line as last displayed, and does nothing while its
    // callback is unset.
    connect(plus_, &QPushButton::clicked, this, [this] { if (onPlus) onPlus(line_); });
    connect(minus_, &QPushButton::clicked, this, [this] { if (onMinus) onMinus(line_); });
    connect(quantity_, &QPushButton::clicked, this, [this] { if (onQuantity) onQuantity(line_); });
}

void BillItemRow::display(int position, const BillItemModel &line) {
    // The line is stored first so the button callbacks report the line now shown.
    line_ = line;
    sl_->setText(QString::number(position));
    barcode_->setText(line.barcode);
    name_->setText(line.name);
    quantity_->setText(BillItems::quantityText(line.quantity));
    unit_->setText(line.unit);
    setAmount(price_, line.price);
    setAmount(vat_, line.unitTax);
    // The line total with tax: for example, totalAfterDiscount 9.00, unitTax 0.50 and quantity 3
    // give 9.00 + 1.50 = 10.50.
    setAmount(total_, line.totalAfterDiscount() + line.unitTax * line.quantity);
    // Positions 2, 4, 6 and so on are shaded, so the first row is plain.
    const bool shaded = position % 2 == 0;
    setStyleSheet(shaded ? QStringLiteral("#billItemRow { background: %1; }").arg(theme::css(theme::rowShade()))
                         : theme::sheet(QStringLiteral("#billItemRow { background: @surface; }")));
    setProperty("shaded", shaded);
}

BillItems::BillItems(std::function<void(const QString &, double)> onUpdateQuantity,
                     std::function<void(const QString &)> onRemoveItem, QWidget *parent)
    : QWidget(parent), onUpdateQuantity_(std::move(onUpdateQuantity)), onRemoveItem_(std::move(onRemoveItem)) {
    setObjectName(QStringLiteral("billItems"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the empty message with the last change, page 1 the table; setItems switches
    // between them.
    pages_ = new QStackedWidget(this);
    root->addWidget(pages_);

    auto *emptyPage = new QWidget(pages_);
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch();
    empty_ = text(QStringLiteral("No items added yet"),
                  {.color = theme::textGrey(), .size = theme::textTitle, .textAlign = Qt::AlignCenter}, emptyPage);
    emptyColumn->addWidget(empty_);
    emptyColumn->addSpacing(12);
    lastChange_ = new LastChangeLabel(emptyPage);
    emptyColumn->addWidget(lastChange_);
    emptyColumn->addStretch();
    pages_->addWidget(emptyPage);

    auto *table = new QWidget(pages_);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    auto *header = new QWidget(table);
    header->setObjectName(QStringLiteral("billItemsHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(44);
    header->setStyleSheet(theme::sheet(QStringLiteral("#billItemsHeader { background: %1; border-top-left-radius: @radiusControl;"
                                                      " border-top-right-radius: @radiusControl; }"
                                                      "QLabel { color: @onFill; font-weight: 700; font-size: @textLabel; }"))
                              .arg(theme::css(theme::brand())));
    auto *headerRow = columnsRow(header);
    // A width of 0 marks the name column, which gets no fixed width and a stretch of 1, like the
    // rows' name label.
    const std::pair<const char *, int> columns[] = {{"Sl.", kSlWidth}, {"Barcode", kBarcodeWidth}, {"Name", 0},
                                                    {"Qty", kQtyWidth}, {"Price", kMoneyWidth}, {"VAT", kMoneyWidth},
                                                    {"Total", kMoneyWidth}};
    for (const auto &[label, width] : columns) {
        auto *l = new QLabel(QString::fromLatin1(label), header);
        if (width) l->setFixedWidth(width);
        headerRow->addWidget(l, width ? 0 : 1);
    }
    tableLayout->addWidget(header);

    scroll_ = scrollArea(table);
    auto *rowsHost = new QWidget(scroll_);
    rowsHost->setObjectName(QStringLiteral("billItemsRows"));
    theme::setLook(rowsHost, theme::Look::surface);
    rowsLayout_ = new QVBoxLayout(rowsHost);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // A trailing stretch keeps the rows at the top; rows are inserted before it at index
    // rows_.size().
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsHost);
    tableLayout->addWidget(scroll_, 1);
    pages_->addWidget(table);
    pages_->setCurrentIndex(0);
}

QWidget *BillItems::rowsArea() const { return scroll_->widget(); }

QString BillItems::quantityText(double quantity) { return plainNumberText(quantity); }

void BillItems::showLastChange(double change) { lastChange_->showChange(change); }

// Works in three steps: match the number of rows to the lines, redraw the lines that changed, then
// switch the page and scroll.
void BillItems::setItems(const std::vector<BillItemModel> &items) {
    // The next sale has started: the last one's change is counted out.
    if (!items.empty()) lastChange_->hide();
    // New rows are inserted just before the trailing stretch, and each is wired to this table's
    // actions.
    while (rows_.size() < items.size()) {
        auto *row = new BillItemRow(rowsArea());
        row->onPlus = [this](const BillItemModel &l) { increase(l); };
        row->onMinus = [this](const BillItemModel &l) { decrease(l); };
        row->onQuantity = [this](const BillItemModel &l) { editQuantity(l); };
        rowsLayout_->insertWidget(int(rows_.size()), row);
        rows_.push_back(row);
    }
    // Surplus rows are taken from the end: removed from the layout, hidden at once, and deleted
    // later by the event loop rather than within the current call.
    while (rows_.size() > items.size()) {
        BillItemRow *row = rows_.back();
        rows_.pop_back();
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Unchanged lines keep their row as drawn.
        if (i < items_.size() && items_[i] == items[i]) continue;
        rows_[i]->display(int(i) + 1, items[i]);
        rows_[i]->setVisible(true);
    }
    // Computed before items_ is replaced; the view scrolls only when the list got longer.
    const bool grew = items.size() > items_.size();
    items_ = items;
    // An empty list shows the empty page, with the change label if showLastChange has set it.
    pages_->setCurrentIndex(items_.empty() ? 0 : 1);
    // Scrolls the last row into view with zero margins when the list has grown.
    if (grew && !rows_.empty()) scroll_->ensureWidgetVisible(rows_.back(), 0, 0);
}

// Adds one to the quantity and keeps any fraction: 2.5 becomes 3.5.
void BillItems::increase(const BillItemModel &line) {
    if (onUpdateQuantity_) onUpdateQuantity_(line.productId, line.quantity + 1);
}

// Above 1 the quantity drops by one (2.5 becomes 1.5); at 1 or less the line is removed by its
// line id, not its product id.
void BillItems::decrease(const BillItemModel &line) {
    if (line.quantity > 1) {
        if (onUpdateQuantity_) onUpdateQuantity_(line.productId, line.quantity - 1);
    } else if (onRemoveItem_) {
        onRemoveItem_(line.id);
    }
}

void BillItems::editQuantity(const BillItemModel &line) {
    // The product id is copied because the dialog's callback runs later, when this line reference
    // may no longer be valid.
    const QString productId = line.productId;
    // Prefilled with the quantity as the screens round it (1.5 stays 1.5, never its whole part).
    showUpdateQuantityDialog(
        [this, productId](double quantity) {
            // The callback checks onUpdateQuantity_ when it fires, not when the dialog opens.
            if (onUpdateQuantity_) onUpdateQuantity_(productId, quantity);
        },
        line.unit, formatNumberToFixed(line.quantity).toDouble());
}

} // namespace tillora

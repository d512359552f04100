/*
 * Builds the right-hand order panel of the cafeteria layout: an optional table bar, an empty view,
 * and a scroll list of CafeteriaLineRow widgets. setState stores the items, customer and table,
 * rebuilds the rows only when the items differ, and always refreshes the table bar. Each row and
 * bar button forwards to a BillingAreaActions callback and changes nothing itself; what is shown
 * changes only when the owner calls setState again. The quantity and price keypad dialogs share
 * showKeypadDialog, which closes only when its accept callback returns true.
 */
#include "components/billing_layouts/cafeteria/cafeteria_billing_area.h"

#include "components/billing_layouts/common/last_change.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/common/addon_switch.h"
#include "components/common/currency.h"
#include "components/common/elided_label.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "utils/formatting.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Only the exact text "inclusive" counts as inclusive; any other setting, an empty one included,
// is treated as exclusive.
bool inclusiveMethod() { return TaxConfigs::taxCalculationMethod() == QLatin1String("inclusive"); }

// A quantity stored before quantities were checked shows the mark, never a clipped integer.
QString wholePart(double quantity) {
    // The value is truncated toward zero, so 2.7 shows as "2". A value that isShownAsFigure
    // rejects shows the mark instead.
    return isShownAsFigure(quantity) ? QString::number(qint64(std::trunc(quantity))) : outOfRangeMark();
}

QToolButton *roundButton(const QIcon &icon, const QColor &fill, const QColor &ink, int size, QWidget *parent = nullptr) {
    auto *button = new QToolButton(parent);
    button->setIcon(icons::tinted(icon, ink));
    // The icon is half the button size: a 30 px button gets a 15 px icon.
    button->setIconSize(QSize(size / 2, size / 2));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }"
                                         "QToolButton:hover { background: %3; }")
                              .arg(theme::css(fill))
                              .arg(theme::pill(size))
                              .arg(theme::css(fill.darker(108))));
    return button;
}

// A keypad dialog over one read-only number field.
OverlayDialog *showKeypadDialog(const QString &titleText, const QString &fieldLabel, QWidget *lead,
                                const QString &initial, const NumberField &kind, std::function<bool(double)> accept) {
    auto *body = new QWidget;
    body->setFixedWidth(380);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);
    column->addWidget(title(titleText, {.color = theme::brand(), .size = theme::textPage, .textAlign = Qt::AlignCenter}));
    column->addWidget(br(16));
    column->addWidget(text(fieldLabel, {.color = theme::textGrey(), .size = theme::textCaption}));
    column->addWidget(br(6));

    auto *fieldBox = new QFrame;
    fieldBox->setObjectName(QStringLiteral("keypadFieldBox"));
    fieldBox->setStyleSheet(theme::cardSheet(QStringLiteral("keypadFieldBox"), theme::radiusControl, theme::brand(), 1.5));
    auto *fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(12, 4, 12, 4);
    fieldRow->addWidget(lead);
    auto *field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("keypadField"));
    // The field is read-only, so text reaches it only through the NumericKeypad built over it
    // below.
    field->setReadOnly(true);
    field->setFrame(false);
    field->setMinimumHeight(44);
    field->setFont(theme::displayFont(theme::textDisplay, 700));
    theme::setLook(field, theme::Look::bareField);
    fieldRow->addWidget(field, 1);
    column->addWidget(fieldBox);
    column->addWidget(br(14));
    column->addWidget(new NumericKeypad(field));
    column->addWidget(br(16));

    auto *dialog = new OverlayDialog(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    buttons->addWidget(cancel);
    buttons->addWidget(brw(10));
    // The QPointer turns null if the dialog is deleted. Together with the isFinished check, this
    // makes a late Update click do nothing.
    QPointer<OverlayDialog> guard(dialog);
    QPushButton *update = primaryButton(icons::check(), QStringLiteral("Update"), [guard, field, kind, accept] {
        if (!guard || guard->isFinished()) return;
        // Text that is no number (a lone ".") is ignored; one past the range says so.
        const NumberReading value = readNumber(field->text(), kind);
        // A refused reading shows a failure message and keeps the dialog open. A number closes the
        // dialog only if accept returns true; anything else is silently ignored.
        if (value.isRefused()) showFailure(value.message);
        else if (value.isNumber() && accept(value.value)) guard->accept();
    });
    update->setObjectName(QStringLiteral("updateButton"));
    buttons->addWidget(update);
    column->addLayout(buttons);
    dialog->open();
    return dialog;
}

} // namespace

// Example with price 8.00, options 1.50 and unitTax 0.52: inclusive gives 10.02, exclusive gives
// 9.50.
double shownUnitPrice(const BillItemModel &line, bool inclusive) {
    return line.price + line.kotOptionsTotal() + (inclusive ? line.unitTax : 0.0);
}

QStringList kotOptionTexts(const BillItemModel &line) {
    QStringList out;
    for (const auto &[label, price] : line.kotOptions) {
        QString row = QStringLiteral("  \u2022 ") + label;
        // The price is appended only when it is above zero, at two decimals, so 1.5 shows as "
        // (+1.50)" and a free option shows only its label.
        if (price > 0) row += QStringLiteral(" (+") + toFixed(price, 2) + QStringLiteral(")");
        out << row;
    }
    return out;
}

OverlayDialog *showCafeteriaQuantityDialog(double quantity, std::function<void(double)> onUpdate) {
    auto *icon = new QLabel;
    icon->setPixmap(cafeteria_icons::cart(theme::brand()).pixmap(22, 22));
    return showKeypadDialog(QStringLiteral("Update Quantity"), QStringLiteral("Quantity"), icon,
                            formatNumberToFixed(quantity).toString(), quantityField(QStringLiteral("Quantity")),
                            [onUpdate](double value) {
                                // !(value > 0) rejects zero, negatives and NaN alike. Returning
                                // false keeps the dialog open without any message.
                                if (!(value > 0)) return false;
                                if (onUpdate) onUpdate(value);
                                return true;
                            });
}

OverlayDialog *showCafeteriaPriceDialog(double shownPrice, std::function<void(double)> onUpdate) {
    QLabel *symbol = getAptCurrency(MainDB::currency(), theme::brand(), theme::textHeading);
    return showKeypadDialog(QStringLiteral("Update Price"), QStringLiteral("New Price"), symbol,
                            formatNumberToFixed(shownPrice).toString(), typedMoneyField(QStringLiteral("New Price")),
                            [onUpdate](double value) {
                                // A price of zero is accepted; negatives and NaN are not.
                                if (!(value >= 0)) return false;
                                if (onUpdate) onUpdate(value);
                                return true;
                            });
}

// ---- CafeteriaLineRow ----

CafeteriaLineRow::CafeteriaLineRow(int position, const BillItemModel &line, bool inclusive,
                                   const BillingAreaActions &actions, QWidget *parent)
    : QWidget(parent), line_(line), inclusive_(inclusive) {
    setObjectName(QStringLiteral("cafeteriaLine"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setLook(this, theme::Look::card);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    // The badge shows the 1-based position that rebuildLines passes in.
    badge_ = text(QString::number(position), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textCaption,
                                               .textAlign = Qt::AlignCenter});
    badge_->setFixedSize(28, 28);
    badge_->setStyleSheet(badge_->styleSheet() + theme::sheet(QStringLiteral("QLabel { background: @rule; border-radius: @radiusTag; }")));
    row->addWidget(badge_, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *name = new ElidedLabel(line.name);
    name->setFont(theme::displayFont(theme::textLabel, 600));
    name_ = name;
    middle->addWidget(name_);
    for (const QString &option : kotOptionTexts(line)) {
        QLabel *label = text(option, {.color = theme::textGrey(), .size = theme::textTiny});
        options_.push_back(label);
        middle->addWidget(label);
    }

    // The line total is this unit price times the quantity: 10.02 x 2 = 20.04.
    const double unit = shownUnitPrice(line, inclusive);
    priceLine_ = new QPushButton;
    priceLine_->setObjectName(QStringLiteral("priceLine"));
    priceLine_->setCursor(Qt::PointingHandCursor);
    priceLine_->setFlat(true);
    priceLine_->setMinimumHeight(24);
    priceLine_->setStyleSheet(theme::bareButtonSheet(theme::radiusTag, theme::brandTint(18)) +
                              QStringLiteral("QPushButton { text-align: left; padding: 0; }"));
    auto *priceRow = new QHBoxLayout(priceLine_);
    priceRow->setContentsMargins(0, 0, 0, 0);
    priceRow->setSpacing(0);
    priceLabel_ = text(formatNumberToFixed(unit).toString(), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textCaption});
    timesLabel_ = text(QStringLiteral(" x ") + formatNumberToFixed(line.quantity).toString() + QStringLiteral(" = "),
                       {.color = theme::textGrey(), .size = theme::textCaption});
    total_ = new Currency(unit * line.quantity, theme::successDeep(), theme::textBody, theme::textSmall, 700);
    for (QWidget *w : {static_cast<QWidget *>(priceLabel_), static_cast<QWidget *>(timesLabel_), total_}) {
        // These labels pass clicks through, so a click anywhere on the price line reaches
        // priceLine_ and opens the price dialog.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        priceRow->addWidget(w);
    }
    priceRow->addStretch();
    middle->addWidget(priceLine_);
    row->addLayout(middle, 1);

    // The ids and quantity are copied out so the lambdas below carry their own values rather than
    // reading the row's members.
    const QString lineId = line.id;
    const QString productId = line.productId;
    const double quantity = line.quantity;
    connect(priceLine_, &QPushButton::clicked, this, [actions, lineId, line, inclusive] {
        // The dialog is prefilled without the options total. With price 8.00, unitTax 0.52 and
        // options 1.50 under inclusive, the label shows 10.02 but the dialog opens at 8.52.
        const double shown = inclusive ? line.price + line.unitTax : line.price;
        showCafeteriaPriceDialog(shown, [actions, lineId](double value) {
            if (actions.onUpdatePrice) actions.onUpdatePrice(lineId, value);
        });
    });

    // Stepper.
    auto *stepper = new QFrame;
    stepper->setObjectName(QStringLiteral("stepper"));
    stepper->setStyleSheet(theme::groundSheet(QStringLiteral("stepper"), theme::stepperGround(), theme::pill(36)));
    auto *steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(3, 3, 3, 3);
    steps->setSpacing(2);
    minus_ = roundButton(icons::minus(theme::ink()), theme::surface(), theme::danger(), 30);
    minus_->setObjectName(QStringLiteral("minusButton"));
    // The stepper shows only the whole part, so a quantity of 2.5 reads "2".
    quantity_ = new QPushButton(wholePart(quantity));
    quantity_->setObjectName(QStringLiteral("quantityButton"));
    quantity_->setCursor(Qt::PointingHandCursor);
    quantity_->setFixedSize(40, 30);
    quantity_->setFont(theme::displayFont(theme::textLead, 700));
    quantity_->setStyleSheet(theme::bareButtonSheet() +
                             QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::textDark())));
    plus_ = roundButton(icons::plus(theme::ink()), theme::brand(), theme::onFill(), 30);
    plus_->setObjectName(QStringLiteral("plusButton"));
    steps->addWidget(minus_);
    steps->addWidget(quantity_);
    steps->addWidget(plus_);
    row->addWidget(stepper, 0, Qt::AlignVCenter);

    connect(minus_, &QToolButton::clicked, this, [actions, productId, lineId, quantity] {
        // Above 1 the quantity drops by one, keyed by productId: 1.5 becomes 0.5. At 1 or below,
        // the line is removed by lineId instead.
        if (quantity > 1) {
            if (actions.onUpdateQuantity) actions.onUpdateQuantity(productId, quantity - 1);
        } else if (actions.onRemoveItem) {
            actions.onRemoveItem(lineId);
        }
    });
    // This steps from the quantity captured when the row was built. A new value shows only after
    // setState rebuilds the rows.
    connect(plus_, &QToolButton::clicked, this, [actions, productId, quantity] {
        if (actions.onUpdateQuantity) actions.onUpdateQuantity(productId, quantity + 1);
    });
    connect(quantity_, &QPushButton::clicked, this, [actions, productId, quantity] {
        showCafeteriaQuantityDialog(quantity, [actions, productId](double value) {
            if (actions.onUpdateQuantity) actions.onUpdateQuantity(productId, value);
        });
    });
}

// The two label texts are simply joined; the total widget is not included.
QString CafeteriaLineRow::priceLineText() const { return priceLabel_->text() + timesLabel_->text(); }

// ---- CafeteriaBillingArea ----

CafeteriaBillingArea::CafeteriaBillingArea(BillingAreaActions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 8);
    column->setSpacing(10);

    // The add-on is checked once. Without it, every table pointer stays null and refreshTableBar
    // returns at once.
    if (addonShownOrTold(QString::fromLatin1(addon_ids::tables))) {
        tableBar_ = new QWidget;
        auto *bar = new QHBoxLayout(tableBar_);
        bar->setContentsMargins(0, 0, 0, 0);
        bar->setSpacing(8);
        tableStrip_ = new QPushButton;
        tableStrip_->setObjectName(QStringLiteral("tableStrip"));
        tableStrip_->setCursor(Qt::PointingHandCursor);
        tableStrip_->setMinimumHeight(48);
        tableStrip_->setStyleSheet(theme::sheet(QStringLiteral("#tableStrip { background: %1; border: 1px solid %2; border-radius: @radiusCard; }"
                                                               "#tableStrip:hover { border-color: %3; }"))
                                       .arg(theme::css(theme::brandTint(18)), theme::css(theme::brandTint(60)),
                                            theme::css(theme::brand())));
        auto *strip = new QHBoxLayout(tableStrip_);
        strip->setContentsMargins(12, 0, 6, 0);
        auto *icon = new QLabel;
        icon->setPixmap(cafeteria_icons::table(theme::brand()).pixmap(22, 22));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->addWidget(icon);
        strip->addWidget(brw(8));
        tableLabel_ = text(QStringLiteral("Select Table"),
                           {.color = theme::textDark(), .fontFamily = theme::displayFamily(), .fontWeight = 700, .size = theme::textLead});
        tableLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->addWidget(tableLabel_, 1);
        removeTable_ = roundButton(icons::close(theme::ink()), theme::surface(), theme::textDark(), 30);
        removeTable_->setObjectName(QStringLiteral("removeTableButton"));
        removeTable_->setToolTip(QStringLiteral("Remove Table"));
        strip->addWidget(removeTable_);
        tableArrow_ = new QLabel;
        tableArrow_->setPixmap(cafeteria_icons::arrowDown(theme::textDark()).pixmap(20, 20));
        tableArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->addWidget(tableArrow_);
        bar->addWidget(tableStrip_, 1);
        clearOrder_ = roundButton(cafeteria_icons::trash(theme::ink()), theme::danger(), theme::onFill(), 44);
        clearOrder_->setObjectName(QStringLiteral("clearOrderButton"));
        clearOrder_->setToolTip(QStringLiteral("Clear Order"));
        bar->addWidget(clearOrder_);
        column->addWidget(tableBar_);

        connect(tableStrip_, &QPushButton::clicked, this, [this] {
            // The handler is copied into the picker callback. The selection, which may be empty,
            // goes straight to onSelectTable.
            auto onSelect = actions_.onSelectTable;
            selectTable([onSelect](const std::optional<RestaurantTable> &table) {
                if (onSelect) onSelect(table);
            });
        });
        connect(removeTable_, &QToolButton::clicked, this, [this] {
            // Removing a table sends nullopt through the same callback. The strip itself changes
            // only when setState brings the new table.
            if (actions_.onSelectTable) actions_.onSelectTable(std::nullopt);
        });
        connect(clearOrder_, &QToolButton::clicked, this, [this] {
            if (actions_.onClear) actions_.onClear();
        });
    }

    empty_ = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch();
    auto *bag = new QLabel;
    bag->setPixmap(cafeteria_icons::bag(theme::textGrey()).pixmap(64, 64));
    bag->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(bag);
    emptyColumn->addWidget(br(8));
    emptyColumn->addWidget(text(QStringLiteral("No items selected"),
                                {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}));
    emptyColumn->addWidget(br(12));
    // The label sits inside the empty view, so it can be seen only while the order has no lines.
    lastChange_ = new LastChangeLabel(empty_);
    emptyColumn->addWidget(lastChange_);
    emptyColumn->addStretch();
    column->addWidget(empty_, 1);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("cafeteriaLines"));
    theme::setLook(list, theme::Look::clear);
    scroll_->viewport()->setAutoFillBackground(false);
    lines_ = new QVBoxLayout(list);
    lines_->setContentsMargins(0, 0, 4, 0);
    lines_->setSpacing(8);
    // This trailing stretch stays the last item. rebuildLines keeps it and inserts every row above
    // it.
    lines_->addStretch();
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);

    // With no items yet, this shows the empty view and, when the bar exists, "Select Table".
    rebuildLines();
    refreshTableBar();
}

void CafeteriaBillingArea::setState(const std::vector<BillItemModel> &items, const std::optional<CustomerModel> &customer,
                                    const std::optional<RestaurantTable> &selectedTable) {
    // This compares the vectors element by element, so a new customer or table alone does not
    // rebuild the rows.
    const bool linesChanged = items != items_;
    items_ = items;
    customer_ = customer;
    table_ = selectedTable;
    if (linesChanged) rebuildLines();
    // The next sale has started: the last one's change is counted out.
    if (!items_.empty()) lastChange_->hide();
    // Runs on every call, so a change of customer or table alone still updates the bar.
    refreshTableBar();
}

void CafeteriaBillingArea::showLastChange(double change) { lastChange_->showChange(change); }

std::vector<CafeteriaLineRow *> CafeteriaBillingArea::rows() const {
    std::vector<CafeteriaLineRow *> out;
    for (int i = 0; i < lines_->count(); ++i)
        if (auto *row = qobject_cast<CafeteriaLineRow *>(lines_->itemAt(i)->widget())) out.push_back(row);
    return out;
}

void CafeteriaBillingArea::rebuildLines() {
    // Takes from the front until only the trailing stretch remains.
    while (lines_->count() > 1) {
        QLayoutItem *item = lines_->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            // deleteLater rather than delete, so a row whose own button led here is not destroyed
            // while its click handler is still running. hide() takes it off screen at once.
            w->deleteLater();
        }
        delete item;
    }
    // The tax method is read once per rebuild. A change of method appears only when the lines are
    // next rebuilt.
    const bool inclusive = inclusiveMethod();
    int position = 0;
    for (const BillItemModel &line : items_) {
        // Inserting at the running position keeps the rows in item order above the stretch, each
        // badged position + 1.
        lines_->insertWidget(position, new CafeteriaLineRow(position + 1, line, inclusive, actions_));
        ++position;
    }
    empty_->setVisible(items_.empty());
    scroll_->setVisible(!items_.empty());
}

void CafeteriaBillingArea::refreshTableBar() {
    if (!tableBar_) return;
    tableLabel_->setText(table_ ? table_->name : QStringLiteral("Select Table"));
    removeTable_->setVisible(table_.has_value());
    tableArrow_->setVisible(!table_.has_value());
    // The clear-order button appears only when neither a customer nor a table is set.
    clearOrder_->setVisible(!customer_ && !table_);
}

} // namespace tillora

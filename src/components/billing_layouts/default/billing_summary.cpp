/*
 * Builds the summary card under the cart: a left column with the order-type chips, the customer
 * button and an action bar, and a right column with subtotal, tax, discount, total and the Save
 * Order and Checkout buttons. The constructor only lays out widgets and wires each button to its
 * callback in Actions; every callback is checked before it is called, so an unset action leaves
 * its button inert. The figures, the chosen chip, the customer button's look and the buttons'
 * enabled state are all set by display(), so until its first call the amounts read zero and the
 * chips carry no chip style. The action bar holds a Saved Orders button only when the delivery
 * add-on check passes.
 */
#include "components/billing_layouts/default/billing_summary.h"

#include <exception>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/addon_switch.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Each icon helper hands fixed path markup to icons::lineIcon with a tint, so one shape can be
// drawn in the fill's ink on a filled button or in another colour elsewhere.
QIcon saveIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M5 3h11l3 3v15H5z'/><path d='M8 3v5h7V3M8 21v-7h8v7'/>"), c);
}
QIcon editIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M4 20h4L19 9l-4-4L4 16z'/><path d='M13 7l4 4'/>"), c);
}
QIcon personIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<circle cx='12' cy='8' r='4'/><path d='M4 21c0-4 4-6 8-6s8 2 8 6'/>"), c);
}
QIcon cartIcon(const QColor &c) {
    return icons::lineIcon(
        QStringLiteral("<path d='M3 4h2l2.4 11h10.2L20 8H7'/><circle cx='9' cy='19' r='1.5'/><circle cx='17' cy='19' r='1.5'/>"), c);
}

// A button that is neither default nor auto-default is not pressed by Enter in a dialog, and
// Qt::NoFocus keeps a click from moving keyboard focus onto the button.
QPushButton *flatButton(QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// theme::sheet is applied first and the arg calls then fill the placeholders in order: %1 the fill
// and %2 the pressed fill, then %3 the radius, then %4 the font size. QColor::darker(125) divides
// the value by 1.25, so a fill of value 200 is pressed at 160.
QString filledStyle(const QColor &fill, int radius = theme::radiusControl, int size = theme::textTitle) {
    return theme::sheet(QStringLiteral("QPushButton { background: %1; color: @onFill; border: none; border-radius: %3px;"
                                       " font-size: %4px; font-weight: 700; padding: 0 18px; }"
                                       "QPushButton:pressed { background: %2; }"
                                       "QPushButton:disabled { background: @disabledButton; color: @onDisabled; }"))
        .arg(theme::css(fill), theme::css(fill.darker(125)))
        .arg(radius)
        .arg(size);
}

// Every amount starts at 0.0, and the second size passed is two below the first, so a size of 22
// also passes 20.
Currency *amount(QWidget *parent, const QColor &color, double size, int weight) {
    return new Currency(0.0, color, size, size - 2, weight, parent);
}

void setAmount(Currency *c, double value) {
    // Handed over with two decimals; the control drops them for whole amounts.
    c->amountLabel()->setText(formatCurrencyAmount(toFixed(value, 2)));
}

} // namespace

// Without the delivery add-on the bar is an empty row holding only a stretch, and
// savedOrdersButton() returns nullptr, so any caller of it must check.
DefaultBillActionBar::DefaultBillActionBar(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (addonShownOrTold(QString::fromLatin1(addon_ids::delivery))) {
        savedOrders_ = flatButton(this);
        savedOrders_->setObjectName(QStringLiteral("savedOrders"));
        savedOrders_->setText(QStringLiteral("Saved Orders"));
        // The tooltip is read once here and is not refreshed when the active orders change later.
        savedOrders_->setToolTip(activeOrdersSummary());
        savedOrders_->setIcon(saveIcon(theme::onFill()));
        savedOrders_->setIconSize({20, 20});
        savedOrders_->setMinimumHeight(46);
        savedOrders_->setStyleSheet(filledStyle(theme::successDark(), theme::radiusControl, theme::textLabel));
        // Opens the active orders dialog straight away rather than through the section's Actions.
        connect(savedOrders_, &QPushButton::clicked, this, [] { showDeliveryOrders(); });
        row->addWidget(savedOrders_);
    }
    row->addStretch(1);
}

// The lambdas below reach actions_ through this, so each button uses the callbacks the section was
// built with for as long as it lives.
BillingSummarySection::BillingSummarySection(Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("billingSummary"));
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground set, which the
    // card look relies on.
    setAttribute(Qt::WA_StyledBackground);
    theme::setLook(this, theme::Look::card);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(20);

    // Left: order type, customer and the action bar.
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(text(QStringLiteral("Order Type"), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textCaption}, this));
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // chips_ keeps this order; orderTypeChip() and display() find a chip by its type, not by its
    // place.
    const std::pair<OrderType, const char *> chips[] = {
        {OrderType::dineIn, "In-Store"}, {OrderType::takeaway, "Pickup"}, {OrderType::delivery, "Delivery"}};
    for (const auto &[type, label] : chips) {
        QPushButton *chip = flatButton(this);
        chip->setText(QString::fromLatin1(label));
        chip->setMinimumHeight(42);
        // A click toggles the check state at once, but display() overwrites it from the type it is
        // given, so the chip shown as chosen is the one the owner reports back.
        chip->setCheckable(true);
        // Copied into a plain local because a structured binding cannot be captured by a lambda
        // before C++20.
        const OrderType t = type;
        connect(chip, &QPushButton::clicked, this, [this, t] {
            if (actions_.setOrderType) actions_.setOrderType(t);
        });
        chipRow->addWidget(chip);
        chips_.emplace_back(type, chip);
    }
    chipRow->addStretch(1);
    left->addLayout(chipRow);
    left->addWidget(text(QStringLiteral("Customer"), {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textCaption}, this));
    customer_ = flatButton(this);
    customer_->setObjectName(QStringLiteral("customerButton"));
    customer_->setMinimumHeight(44);
    customer_->setIconSize({20, 20});
    connect(customer_, &QPushButton::clicked, this, [this] {
        if (actions_.pickCustomer) actions_.pickCustomer();
    });
    left->addWidget(customer_);
    actionBar_ = new DefaultBillActionBar(this);
    left->addWidget(actionBar_);
    left->addStretch(1);
    root->addLayout(left, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(theme::inkSheet(theme::border()));
    root->addWidget(divider);

    // Right: the totals and the buttons.
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const TextStyle labelStyle{.color = theme::textDark(), .size = theme::textLead};
    grid->addWidget(text(QStringLiteral("Subtotal"), labelStyle, this), 0, 0);
    subtotal_ = amount(this, theme::textDark(), theme::textTitle, 600);
    grid->addWidget(subtotal_, 0, 1, Qt::AlignRight);
    // If reading the tax name throws, the failure is shown and the row keeps the "VAT" fallback,
    // so the section is still built.
    QString taxName = QStringLiteral("VAT");
    try {
        taxName = TaxConfigs::taxLabel();
    } catch (...) {
        showFailure(readFailureText(QStringLiteral("the tax name"), readErrorOf(std::current_exception())));
    }
    taxLabel_ = text(taxName, labelStyle, this);
    grid->addWidget(taxLabel_, 1, 0);
    tax_ = amount(this, theme::textDark(), theme::textTitle, 600);
    grid->addWidget(tax_, 1, 1, Qt::AlignRight);
    discountButton_ = flatButton(this);
    discountButton_->setObjectName(QStringLiteral("discountButton"));
    discountButton_->setText(QStringLiteral("Discount"));
    discountButton_->setIcon(editIcon(theme::brand()));
    discountButton_->setStyleSheet(
        theme::bareButtonSheet() +
        theme::sheet(QStringLiteral("QPushButton { color: @textDark; font-size: @textLead; text-align: left; padding: 0; }")));
    connect(discountButton_, &QPushButton::clicked, this, [this] {
        if (actions_.editDiscount) actions_.editDiscount();
    });
    grid->addWidget(discountButton_, 2, 0, Qt::AlignLeft);
    // The discount is a plain label rather than a Currency: display() writes it with a minus sign
    // and two decimals, without currency formatting.
    discount_ = text(QStringLiteral("-0.00"), {.color = theme::failure(), .fontWeight = 600, .size = theme::textTitle}, this);
    grid->addWidget(discount_, 2, 1, Qt::AlignRight);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(theme::inkSheet(theme::border()));
    // The rule spans both columns of row 3, between the discount and the total.
    grid->addWidget(rule, 3, 0, 1, 2);
    grid->addWidget(title(QStringLiteral("Total Amount"), {.color = theme::brand(), .size = theme::textDisplay}, this), 4, 0);
    total_ = amount(this, theme::brand(), theme::textTotal, 800);
    grid->addWidget(total_, 4, 1, Qt::AlignRight);
    right->addLayout(grid);
    right->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    save_ = flatButton(this);
    save_->setObjectName(QStringLiteral("saveOrder"));
    save_->setText(QStringLiteral("Save Order"));
    save_->setIcon(saveIcon(theme::onFill()));
    save_->setIconSize({20, 20});
    save_->setMinimumHeight(56);
    save_->setStyleSheet(filledStyle(theme::successDark()));
    connect(save_, &QPushButton::clicked, this, [this] {
        if (actions_.saveOrder) actions_.saveOrder();
    });
    checkout_ = flatButton(this);
    checkout_->setObjectName(QStringLiteral("checkout"));
    checkout_->setText(QStringLiteral("Checkout"));
    checkout_->setIcon(cartIcon(theme::onFill()));
    checkout_->setIconSize({22, 22});
    checkout_->setMinimumHeight(56);
    // Checkout alone overrides the theme's radius and font size, with 10 and 19.
    checkout_->setStyleSheet(filledStyle(theme::brand(), 10, 19));
    connect(checkout_, &QPushButton::clicked, this, [this] {
        if (actions_.checkout) actions_.checkout();
    });
    buttons->addWidget(save_, 1);
    buttons->addWidget(checkout_, 1);
    right->addLayout(buttons);
    root->addLayout(right, 1);
}

// A linear search over the chips; a type with no chip gives nullptr.
QPushButton *BillingSummarySection::orderTypeChip(OrderType type) const {
    for (const auto &[t, chip] : chips_)
        if (t == type) return chip;
    return nullptr;
}

// All that is shown comes from the arguments alone, so the owner calls this again after every
// change to the sale.
void BillingSummarySection::display(const SummaryFigures &figures, OrderType type,
                                 const std::optional<CustomerModel> &customer, bool cartEmpty, bool saving) {
    setAmount(subtotal_, figures.subtotal);
    setAmount(tax_, figures.tax);
    // The figure shown is cappedDiscount, not the amount entered; a cappedDiscount of 12.5 reads
    // "-12.50".
    discount_->setText(QStringLiteral("-") + toFixed(figures.cappedDiscount, 2));
    setAmount(total_, figures.total);

    // Every chip's style sheet is rebuilt on each call: the chosen one gets the filled ground and
    // no edge, the rest the key fill with a border.
    for (const auto &[t, chip] : chips_) {
        const bool chosen = t == type;
        chip->setChecked(chosen);
        chip->setStyleSheet(chosen ? theme::chipSheet({.height = 42,
                                                       .ground = theme::chosenOrderType(),
                                                       .ink = theme::onFill(),
                                                       .fontSize = theme::textLabel,
                                                       .weight = 700})
                                   : theme::chipSheet({.height = 42,
                                                       .ground = theme::keyFill(),
                                                       .ink = theme::textDark(),
                                                       .edge = theme::border(),
                                                       .fontSize = theme::textLabel}));
    }

    if (customer) {
        customer_->setText(customer->fullName);
        customer_->setIcon(personIcon(theme::successDark()));
        // %2 is used twice, so the text and the solid border share the success colour; without a
        // customer the border is dashed and in the border colour.
        customer_->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2;"
                                                             " border-radius: @radiusControl; font-size: @textLabel; font-weight: 700;"
                                                             " text-align: left; padding: 0 14px; }"))
                                     .arg(theme::css(theme::customerFill()),
                                          theme::css(theme::successDark())));
    } else {
        customer_->setText(QStringLiteral("Select Customer"));
        customer_->setIcon(personIcon(theme::textGrey()));
        customer_->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px dashed %3;"
                                                             " border-radius: @radiusControl; font-size: @textLabel; text-align: left;"
                                                             " padding: 0 14px; }"))
                                     .arg(theme::css(theme::keyFill()), theme::css(theme::textGrey()),
                                          theme::css(theme::border())));
    }

    // Save is hidden for dine-in; both buttons are disabled while the cart is empty or a save is
    // running, so a second save or a checkout cannot start during one.
    save_->setVisible(type != OrderType::dineIn);
    save_->setEnabled(!cartEmpty && !saving);
    checkout_->setEnabled(!cartEmpty && !saving);
}

} // namespace tillora

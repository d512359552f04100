/*
 * Puts the cafeteria counter together: the product area and action bar on the left, the order
 * lines and the checkout area on the right. The cart arrives from the counter through setCart,
 * while the layout keeps the notes, order type and customer in sale_; every change to sale_ ends
 * in pushState, which hands the current sale to the billing area, the action bar and the checkout
 * area. User actions from the child widgets come back here through callbacks (checkout, order
 * type, KOT notes, customer) or go straight to the counter's CartActions. The left-to-right width
 * shares follow the window through updateSplit on each resize.
 */
#include "components/common/messages.h"
#include "components/billing_layouts/cafeteria/cafeteria_layout.h"

#include <stdexcept>

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "calculations/bill_calculation.h"
#include "components/billing_layouts/cafeteria/cafeteria_action_bar.h"
#include "components/billing_layouts/cafeteria/cafeteria_billing_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_product_area.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/common/focus_keeper.h"
#include "components/common/icons.h"
#include "components/common/screen_size.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "controllers/app_context.h"

namespace tillora {

CafeteriaLayout::CafeteriaLayout(CartActions cartActions, QWidget *parent) : BillingLayout(std::move(cartActions), parent) {
    setObjectName(QStringLiteral("cafeteriaLayout"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::sheet(QStringLiteral("#cafeteriaLayout { background: @counterGround; }")));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    left_ = new QWidget;
    auto *leftColumn = new QVBoxLayout(left_);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto onProduct = actions().onProductSelected;
    // Products tapped in the grid are passed on with true as the second argument of the counter's
    // product action.
    products_ = new CafeteriaProductArea([onProduct](const Product &product) {
        if (onProduct) onProduct(product, true);
    });
    leftColumn->addWidget(products_, 1);
    actionBar_ = new CafeteriaActionBar([this] { openKotNotes(); }, [this] { chooseCustomer(); });
    leftColumn->addWidget(actionBar_);
    row_->addWidget(left_);

    right_ = new QFrame;
    right_->setObjectName(QStringLiteral("cafeteriaPanel"));
    right_->setStyleSheet(theme::sheet(QStringLiteral("#cafeteriaPanel { background: @surface; border-left: 1px solid %1; }"))
                              .arg(theme::css(theme::border())));
    auto *rightColumn = new QVBoxLayout(right_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    const CartActions &a = actions();
    billing_ = new CafeteriaBillingArea({a.onUpdateQuantity, a.onUpdatePrice, a.onRemoveItem, a.onClear, a.onSelectTable});
    // The counter's main area: the focus rests on the order lines after a dialog or a sale.
    setFocusHome(billing_);
    rightColumn->addWidget(billing_, 1);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    theme::setLook(divider, theme::Look::divider);
    rightColumn->addWidget(divider);
    // The checkout area's order-type callback updates sale_ here and pushes it back, which is what
    // makes the chips change.
    checkout_ = new CafeteriaCheckoutArea({[this] { startCheckout(); }, a.onClear, [this](OrderType t) { setOrderType(t); }});
    rightColumn->addWidget(checkout_);
    row_->addWidget(right_);

    // Sets the stretch shares and pushes the starting sale, so the panels show an empty dine-in
    // order from the start.
    updateSplit();
    pushState();
}

// The cart is merged into sale_, keeping this layout's notes, order type and customer.
void CafeteriaLayout::setCart(const CartState &state) {
    sale_.setCart(state);
    pushState();
}

void CafeteriaLayout::setOrderType(OrderType type) {
    sale_.selectedOrderType = type;
    pushState();
}

void CafeteriaLayout::setCustomer(const std::optional<CustomerModel> &customer) {
    sale_.selectedCustomer = customer;
    pushState();
}

// The single way state reaches the children; every setter here calls it after changing sale_.
void CafeteriaLayout::pushState() {
    billing_->setState(sale_.items, sale_.selectedCustomer, sale_.selectedTable);
    actionBar_->setCustomer(sale_.selectedCustomer);
    checkout_->setState(sale_);
}

void CafeteriaLayout::startCheckout() {
    if (sale_.items.empty()) {
        showNotice(QStringLiteral("No items in order"));
        return;
    }
    QPointer<CafeteriaLayout> self(this);
    auto onClear = actions().onClear;
    // The callback runs after a completed sale: it clears the counter's cart and this layout's
    // customer and notes, leaving the order type as chosen.
    CheckoutWidget *dialog = checkout(
        [self, onClear] {
            // The counter owns the layout: once the layout is gone, so is the cart to clear.
            if (!self) return;
            if (onClear) onClear();
            self->sale_.selectedCustomer.reset();
            self->sale_.notes.clear();
            self->pushState();
        },
        sale_);
    // After a paid sale the billing area shows the change due.
    connect(dialog, &CheckoutWidget::salePaid, billing_, &CafeteriaBillingArea::showLastChange);
}

void CafeteriaLayout::openKotNotes() {
    QPointer<CafeteriaLayout> self(this);
    // The dialog opens with the current notes; the result is applied only if the layout still
    // exists.
    showKotNotesDialog(sale_.notes, [self](const KotNotesResult &result) {
        if (self) self->applyKotNotes(result);
    });
}

void CafeteriaLayout::applyKotNotes(const KotNotesResult &result) {
    // Options go on the last line, so they need at least one item; with an empty cart they are
    // dropped.
    if (!result.selectedOptions.empty() && !sale_.items.empty()) addKotOptions(result.selectedOptions);
    // An empty notes result leaves the existing notes in place.
    if (!result.notes.isEmpty()) {
        sale_.notes = result.notes;
        pushState();
    }
}

void CafeteriaLayout::addKotOptions(const std::vector<KotOption> &chosen) {
    KotOptions options;
    try {
        // lineOptions throws out_of_range for a chosen option that cannot go on a line; its
        // message is shown and the cart stays unchanged.
        options = lineOptions(chosen);
    } catch (const std::out_of_range &e) {
        showFailure(QString::fromUtf8(e.what()));
        return;
    }
    const BillItemModel last = sale_.items.back(); // a copy: the replacement redraws the cart
    const BillItemModel replaced = last.copyWith({.kotOptions = options});
    // Same-label options collapse to one entry, so the message counts what the line now carries.
    double added = 0.0;
    // For example two options priced 2 and 3.5 give 5.5 in the success message; options that are
    // all free add up to zero and show no message.
    for (const auto &[label, price] : options) added += price;
    if (actions().onReplaceItem) actions().onReplaceItem(last.id, replaced);
    if (added > 0) showSuccess(QStringLiteral("KOT options added: +") + aedAmount(added));
}

void CafeteriaLayout::chooseCustomer() {
    QPointer<CafeteriaLayout> self(this);
    // The picker pointer is shared and filled after selectCustomer returns, so the selection
    // callback can close the picker it came from.
    auto picker = std::make_shared<QPointer<SelectCustomer>>();
    *picker = selectCustomer(
        [self, picker](const CustomerModel &customer) {
            if (self) self->setCustomer(customer);
            if (*picker) closePicker(picker->data());
        },
        customer() ? std::optional<QString>(customer()->id) : std::nullopt);
}

std::pair<int, int> CafeteriaLayout::split() const { return isRectangularPos(this) ? std::pair{5, 2} : std::pair{10, 6}; }

void CafeteriaLayout::updateSplit() {
    const auto [left, right] = split();
    // Stretches are set only when they differ, so a resize that keeps the same shares does not
    // trigger a relayout.
    if (row_->stretch(0) == left && row_->stretch(1) == right) return;
    row_->setStretch(0, left);
    row_->setStretch(1, right);
}

void CafeteriaLayout::resizeEvent(QResizeEvent *event) {
    BillingLayout::resizeEvent(event);
    updateSplit();
}

BillingLayout *createCafeteriaLayout(CartActions actions, QWidget *parent) {
    return new CafeteriaLayout(std::move(actions), parent);
}

} // namespace tillora

/*
 * Lays out the product panel on the left and the cart with its summary on the right, and holds the
 * counter sale in sale_: its items come from setCart, while its type, customer and discount are
 * set here. Each change goes through refresh(), which passes the items to BillItems and the
 * figures, type, customer and flags to the summary. Dialog callbacks hold the layout through a
 * QPointer, so one that arrives after the layout is gone changes nothing. A save runs storeOrder
 * as a future with saving_ set, which disables saving and checkout until the result is handled on
 * the UI thread.
 */
#include "components/billing_layouts/default/default_layout.h"

#include <exception>
#include <memory>

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_checkout_dialog.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/default/bill_items.h"
#include "components/billing_layouts/default/billing_products.h"
#include "components/common/focus_keeper.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/printing.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "controllers/async.h"
#include "controllers/sale_operations.h"
#include "db/table_order_db.h"
#include "kevra/future.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

DefaultLayout::DefaultLayout(CartActions actions, QWidget *parent) : BillingLayout(std::move(actions), parent) {
    setObjectName(QStringLiteral("defaultLayout"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);

    products_ = new BillingProducts(
        [this](const Product &p) {
            if (this->actions().onProductSelected) this->actions().onProductSelected(p, true);
        },
        this);
    products_->setFixedWidth(310);
    root->addWidget(products_);

    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    auto *cartCard = new QWidget(this);
    cartCard->setObjectName(QStringLiteral("cartCard"));
    cartCard->setAttribute(Qt::WA_StyledBackground);
    theme::setLook(cartCard, theme::Look::card);
    // The counter's main area: the focus rests here after a dialog or a sale, and a click on the
    // cart takes it off the search (where a scan would be typed).
    setFocusHome(cartCard);
    auto *cartLayout = new QVBoxLayout(cartCard);
    cartLayout->setContentsMargins(1, 1, 1, 1);
    billItems_ = new BillItems(
        [this](const QString &productId, double q) {
            if (this->actions().onUpdateQuantity) this->actions().onUpdateQuantity(productId, q);
        },
        [this](const QString &lineId) {
            if (this->actions().onRemoveItem) this->actions().onRemoveItem(lineId);
        },
        cartCard);
    cartLayout->addWidget(billItems_);
    right->addWidget(cartCard, 1);

    BillingSummarySection::Actions summaryActions;
    summaryActions.setOrderType = [this](OrderType t) { setOrderType(t); };
    summaryActions.editDiscount = [this] { editDiscount(); };
    summaryActions.pickCustomer = [this] { pickCustomer(); };
    summaryActions.saveOrder = [this] { saveOrder(); };
    summaryActions.checkout = [this] { openCheckout(); };
    summary_ = new BillingSummarySection(std::move(summaryActions), this);
    right->addWidget(summary_);
    root->addLayout(right, 1);
    // Drawn once at the end so the summary shows an empty sale before any cart arrives.
    refresh();
}

// The items are always replaced, but type and discount are reread only when the order id changes,
// so a repeated setCart for the same order keeps what was changed since.
void DefaultLayout::setCart(const CartState &state) {
    sale_.items = state.items;
    if (state.orderId != sale_.orderId) {
        sale_.orderId = state.orderId;
        // A loaded order comes back with the type and discount it was saved with.
        if (sale_.orderId) {
            try {
                // When the order is not found, or reading it throws, the type and discount in use
                // stay as they were.
                if (const std::optional<TableOrder> order = TableOrderDB::getOrder(*sale_.orderId)) {
                    sale_.selectedOrderType = order->orderType;
                    sale_.discountAmount = order->discountAmount;
                }
            } catch (const std::exception &e) {
                qDebug() << "Loaded order unreadable:" << e.what();
                showFailure(readFailureText(QStringLiteral("the loaded order"), QString::fromUtf8(e.what())));
            }
        }
    }
    refresh();
}

void DefaultLayout::refresh() {
    billItems_->setItems(sale_.items);
    summary_->display(figures(), orderType(), customer(), sale_.items.empty(), saving_);
}

void DefaultLayout::setOrderType(OrderType type) {
    sale_.selectedOrderType = type;
    refresh();
}

void DefaultLayout::setCustomer(const std::optional<CustomerModel> &customer) {
    sale_.selectedCustomer = customer;
    refresh();
}

void DefaultLayout::setDiscount(double discount) {
    sale_.discountAmount = discount;
    refresh();
}

void DefaultLayout::finishSale() {
    // The customer and discount are cleared but the order type is kept; refresh() runs after
    // onClear so the cleared values show even when onClear is unset.
    sale_.selectedCustomer.reset();
    sale_.discountAmount = 0.0;
    if (actions().onClear) actions().onClear(); // redraws through setCart
    refresh();
}

void DefaultLayout::editDiscount() {
    const SummaryFigures f = figures();
    QPointer<DefaultLayout> self(this);
    // The dialog gets the current discount and the subtotal plus tax taken now, say 100.00 + 5.00
    // = 105.00; cart changes made while it is open do not reach it.
    showDiscountDialog(
        [self](double discount) {
            if (self) self->setDiscount(discount);
        },
        sale_.discountAmount, f.subtotal + f.tax);
}

void DefaultLayout::pickCustomer() {
    QPointer<DefaultLayout> self(this);
    // Made before selectCustomer returns and filled after, so the callback can close the picker it
    // came from; if it ran before the assignment, *picker would still be null and nothing would be
    // closed.
    auto picker = std::make_shared<QPointer<QWidget>>();
    SelectCustomer *opened = selectCustomer(
        [self, picker](const CustomerModel &customer) {
            if (self) self->setCustomer(customer);
            if (*picker) closePicker(*picker);
        },
        customer() ? std::optional<QString>(customer()->id) : std::nullopt);
    *picker = opened;
}

void DefaultLayout::openCheckout() {
    // Checked again here because the summary's disabled buttons are not the only way to reach
    // this.
    if (sale_.items.empty() || saving_) return;
    QPointer<DefaultLayout> self(this);
    CheckoutWidget *dialog = checkout(
        [self] {
            if (self) self->finishSale();
        },
        sale_);
    // billItems_ is the receiver, so the connection is dropped if the cart view is destroyed
    // first.
    connect(dialog, &CheckoutWidget::salePaid, billItems_, &BillItems::showLastChange);
}

void DefaultLayout::saveOrder() {
    if (sale_.items.empty() || saving_) return;
    if (orderType() != OrderType::delivery) {
        processSave(std::nullopt);
        return;
    }
    QPointer<DefaultLayout> self(this);
    auto dialog = std::make_shared<QPointer<DeliveryCheckoutDialog>>();
    // Builds one callback per dialog choice, without and with printing; each closes the dialog
    // first and saves only when a driver was chosen and the layout still exists.
    auto choose = [self, dialog](bool print) {
        return [self, dialog, print](const std::optional<AppUser> &driver) {
            if (*dialog) closeDeliveryCheckout(*dialog);
            if (self && driver) self->processSave(driver, print);
        };
    };
    *dialog = showDeliveryCheckout(choose(false), choose(true));
}

QFuture<void> DefaultLayout::processSave(const std::optional<AppUser> &driver, bool print) {
    if (sale_.items.empty() || saving_) return kevra::readyFuture();
    // A loaded order is saved over itself, not stored a second time.
    const CounterSale sale = sale_;
    TableOrder order;
    QFuture<void> stored = attempt([&] {
        order = orderRecord(savedOrder(sale, driver));
        return storeOrder(order);
    });
    // Set after the store has been started; the refresh disables Save and Checkout until the
    // continuation clears it.
    saving_ = true;
    refresh();

    // done succeeds on every path, so a caller waiting on the returned future always sees it
    // finish.
    kevra::Completion<void> done;
    QPointer<DefaultLayout> self(this);
    // Continued on the application: the messages must show even when the counter went away.
    onUiThread(stored, [self, order, sale, driver, print, done](QFuture<void> storeDone) mutable {
        // saving_ is cleared only while the layout exists; the messages below are shown either
        // way.
        if (self) {
            self->saving_ = false;
            self->refresh();
        }
        if (failedAsNoLongerActive(storeDone)) {
            // Its lines were billed already: kept in the cart they would be sold again.
            showNotice(OrderNoLongerActive().what());
            if (self) self->finishSale();
            done.succeed();
            return;
        }
        // Any other failure keeps the cart as it is, so the same order can be saved again.
        if (const std::optional<QString> error =
                notStoredFailure(storeDone, QStringLiteral("the order was not stored"), QStringLiteral("press Save Order again"))) {
            showFailure(*error);
            done.succeed();
            return;
        }
        if (print) {
            // The order is stored: a receipt that fails says so on its own and keeps nothing back.
            QFuture<Bytes> bytes = attempt([&] { return receiptBytes(savedOrderReceipt(sale, order.id, driver)); });
            printOnDefaultPrinter(bytes, MissingPrinterNotice::notConfigured);
        }
        showSuccess(QStringLiteral("Order saved successfully"));
        if (self) self->finishSale();
        done.succeed();
    });
    return done.future();
}

// Returned as the base BillingLayout; the parent owns the widget.
BillingLayout *createDefaultLayout(CartActions actions, QWidget *parent) {
    return new DefaultLayout(std::move(actions), parent);
}

} // namespace tillora

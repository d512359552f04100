/*
 * Runs the sales counter screen. It builds the shop kind's layout with callbacks into this widget
 * and republishes the cart to that layout after every change. Cart operations compute a new item
 * list and pass it through changeItems, which refuses a non-shrinking cart with a figure out of
 * range. A scanned barcode resolves a product through the shared catalogue, rechecks it against
 * the store and adds one of it. A handed-over order replaces the cart at once; its table and the
 * onOrderLoaded callback follow on the next event-loop turn.
 */
#include "screens/billing/billing.h"

#include <algorithm>
#include <exception>

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

#include "calculations/bill_calculation.h"
#include "calculations/sale_figures.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/common/messages.h"
#include "components/widgets/barcode_listener.h"
#include "configs/main_db.h"
#include "configs/shop_kind.h"
#include "controllers/product_catalogue.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "utils/number_text.h"
#include "utils/outside_text.h"
#include "utils/read_result.h"

namespace tillora {

Billing::Billing(std::optional<TableOrder> tableOrder, std::function<void()> onOrderLoaded, QWidget *parent)
    : QWidget(parent), onOrderLoaded_(std::move(onOrderLoaded)) {
    setObjectName(QStringLiteral("billing"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // If the shop kind cannot be read, the failure shows and the default layout is used.
    bool eatery = false;
    try {
        eatery = isEatery();
    } catch (const std::exception &e) {
        qDebug() << "Shop kind unreadable:" << e.what();
        showFailure(readFailureText(QStringLiteral("the shop kind"), QString::fromUtf8(e.what())));
    }
    layout_ = eatery ? createCafeteriaLayout(makeActions(), this) : createDefaultLayout(makeActions(), this);
    // layout_ may be null, which is why publish checks it before handing over the cart.
    if (layout_) root->addWidget(layout_, 1);

    listener_ = new BarcodeListener(this);
    connect(listener_, &BarcodeListener::scanned, this, &Billing::onBarcodeScanned);

    // Publishes the empty cart first, so the layout and cartChanged listeners start from a known
    // state even before an order loads.
    publish();
    if (tableOrder) loadOrder(*tableOrder);
}

Billing::~Billing() = default;

CartActions Billing::makeActions() {
    CartActions a;
    a.onProductSelected = [this](const Product &p, bool isIncrement) { onProductSelected(p, isIncrement); };
    a.onUpdateQuantity = [this](const QString &id, double q) { onUpdateQuantity(id, q); };
    a.onUpdatePrice = [this](const QString &id, double price) { onUpdatePrice(id, price); };
    a.onReplaceItem = [this](const QString &id, const BillItemModel &line) { onReplaceItem(id, line); };
    a.onRemoveItem = [this](const QString &id) { onRemoveItem(id); };
    a.onClear = [this] { onClear(); };
    a.onSelectTable = [this](const std::optional<RestaurantTable> &t) { onSelectTable(t); };
    return a;
}

void Billing::publish() {
    // layout_ is a QPointer: if the layout has been destroyed it reads null, and only the signal
    // goes out.
    if (layout_) layout_->setCart(state_);
    emit cartChanged();
}

void Billing::setItems(std::vector<BillItemModel> items) {
    state_.items = std::move(items);
    publish();
}

bool Billing::changeItems(std::vector<BillItemModel> items) {
    // Taking lines out is always allowed, so a loaded order with a figure out of range can be mended.
    if (items.size() >= state_.items.size())
        if (const std::optional<QString> refusal = cartRangeRefusal(items)) {
            showFailure(*refusal);
            return false;
        }
    setItems(std::move(items));
    return true;
}

void Billing::onProductSelected(const Product &product, bool isIncrement) {
    try {
        // A refused or failed change returns before the usage count, so only products actually
        // added are counted.
        if (!changeItems(calculateBill(state_.items, product, CartChange{.isIncrement = isIncrement}))) return;
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
        return;
    }
    // The usage count only orders the "Most Ordered" lists: nobody waits for it.
    ProductDB::incrementUsage(product.id);
}

void Billing::onUpdateQuantity(const QString &productId, double quantity) {
    try {
        const std::optional<Product> product = ProductDB::getProduct(productId);
        if (!product) {
            showFailure(QStringLiteral("Product not found"));
            return;
        }
        // The result is ignored because changeItems already shows any refusal.
        changeItems(calculateBill(state_.items, *product, CartChange{.quantity = quantity}));
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
    }
}

void Billing::onUpdatePrice(const QString &lineId, double price) {
    const auto line = std::find_if(state_.items.begin(), state_.items.end(),
                                   [&](const BillItemModel &l) { return l.id == lineId; });
    // An unknown line id changes nothing and shows nothing.
    if (line == state_.items.end()) return;
    double net = price;
    double tax = 0.0;
    try {
        if (TaxConfigs::taxEnabled()) {
            // The line's product's own rate when it has one, as the catalogue split takes it;
            // with the store rate a tax-free product would be charged tax.
            std::optional<double> rate;
            if (const std::optional<Product> product = ProductDB::getProduct(line->productId)) rate = product->tax;
            const double r = rate ? *rate : TaxConfigs::defaultTaxRate();
            if (r <= 0) {
                // no tax, as the catalogue split has it
            } else if (TaxConfigs::taxCalculationMethod() == QLatin1String("inclusive")) {
                // Inclusive prices already contain the tax: 115 at 15% gives net 115 / 1.15 = 100
                // and tax 15.
                net = price / (r / 100 + 1);
                tax = price - net;
            } else {
                // Exclusive prices are the net: 100 at 15% keeps net 100 and gives unitTax 15.
                tax = r * price / 100;
            }
        }
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
        return;
    }
    std::vector<BillItemModel> items = state_.items;
    for (BillItemModel &l : items)
        if (l.id == lineId) l = l.copyWith({.price = roundToFixed(net, 2), .unitTax = roundToFixed(tax, 2)});
    changeItems(std::move(items));
}

void Billing::onReplaceItem(const QString &lineId, const BillItemModel &line) {
    std::vector<BillItemModel> items = state_.items;
    // Every line with that id is replaced. With no match, the unchanged list still goes through
    // changeItems and is published.
    for (BillItemModel &l : items)
        if (l.id == lineId) l = line;
    changeItems(std::move(items));
}

void Billing::onRemoveItem(const QString &lineId) {
    std::vector<BillItemModel> items;
    items.reserve(state_.items.size());
    for (const BillItemModel &l : state_.items)
        if (l.id != lineId) items.push_back(l);
    // Removal goes straight to setItems and is never refused.
    setItems(std::move(items));
}

void Billing::onClear() {
    state_.items.clear();
    // The order id and the table go too, so the next sale is not tied to the loaded order.
    state_.orderId.reset();
    state_.selectedTable.reset();
    publish();
}

void Billing::onSelectTable(const std::optional<RestaurantTable> &table) {
    state_.selectedTable = table;
    publish();
}

void Billing::onBarcodeScanned(const QString &code) {
    qDebug().noquote() << "Scanned: " + escapedForDebug(code);
    // The open dialog bills the lines it was opened with and "Pay" clears the cart: an item added
    // behind it would never be billed.
    if (isCheckoutOpen()) {
        showNotice(QStringLiteral("Finish or cancel the checkout first"));
        return;
    }
    try {
        // Adds one more of the product, like tapping it.
        if (const std::optional<Product> product = findByBarcode(code))
            onProductSelected(*product, true);
        else
            showFailure(QStringLiteral("Product not found"));
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
    }
}

std::optional<Product> Billing::findByBarcode(const QString &code) {
    // The catalogue holds every change the box has announced; its answer is read again by id so a
    // write not yet announced costs a lookup, never a wrong line. Only an unreadable catalogue
    // sends the scan to the store.
    ProductCatalogue &shared = ProductCatalogue::shared();
    const std::shared_ptr<const CatalogueSnapshot> catalogue = shared.snapshot();
    // When the catalogue could not be read, the store is asked directly.
    if (shared.readFailure()) return ProductDB::findByBarcode(code);
    if (const Product *known = catalogue->byBarcode(code)) {
        std::optional<Product> product = ProductDB::getProduct(known->id);
        // The product is read again by id, and its barcode must still match. If the barcode has
        // been changed since the catalogue was read, the answer is none.
        if (product && product->barcode == code) return product;
    }
    // A code the catalogue does not know is not found, and the store is not asked.
    return std::nullopt;
}

void Billing::setTableOrder(const std::optional<TableOrder> &order) {
    // handedOrderId_ survives onClear, so handing over the same order id again after clearing
    // loads nothing.
    if (!order || handedOrderId_ == order->id) return;
    loadOrder(*order);
}

void Billing::loadOrder(const TableOrder &order) {
    // Recorded before publishing, so a repeat hand-over during this load is ignored.
    handedOrderId_ = order.id;
    state_.items = order.items;
    state_.orderId = order.id;
    publish();

    // The table and the hand-over's end follow the first frame of the loaded cart.
    const std::optional<QString> tableId = order.tableId;
    // With this as context, the deferred step is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this, tableId] {
        if (tableId && !tableId->isEmpty()) {
            try {
                if (std::optional<RestaurantTable> table = TableDB::getTable(*tableId)) {
                    state_.selectedTable = std::move(table);
                    publish();
                }
            } catch (const std::exception &e) {
                qDebug() << "Table of the loaded order unreadable:" << e.what();
                showFailure(readFailureText(QStringLiteral("the table of the loaded order"), QString::fromUtf8(e.what())));
            }
        }
        // Runs whether or not a table was found or its lookup failed.
        if (onOrderLoaded_) onOrderLoaded_();
    });
}

} // namespace tillora

/*
 * Shared fixture for the cafeteria UI tests, built on UiTest. It records every snack message, owns
 * the cart the layout shows, and answers the layout's cart callbacks by editing that cart with
 * calculateBill and pushing it back. Quantity and price requests are also logged, and the price
 * callback only logs, so it never changes a price in the cart.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QStringList>

#include "calculations/bill_calculation.h"
#include "components/billing_layouts/cafeteria/cafeteria_layout.h"
#include "components/common/snack_messenger.h"
#include "db/addons_db.h"
#include "db/product_db.h"
#include "ui_test_support.h"

namespace tillora::test {

// A stand-in for the counter: keeps the cart, applies the cart operations as the counter does and
// hands every new state back to the layout.
class CafeteriaTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Connected in SetUp, so messages shown while the layout is built are captured too.
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::shown,
                         [this](const QString &message) { messages << message; });
    }

    CartActions cartActions() {
        CartActions a;
        a.onProductSelected = [this](const Product &product, bool isIncrement) {
            cart.items = calculateBill(cart.items, product, isIncrement);
            push();
        };
        a.onUpdateQuantity = [this](const QString &productId, double quantity) {
            quantityCalls.emplace_back(productId, quantity);
            // An id with no stored product leaves the items as they are, but the cart is still
            // pushed.
            if (auto product = ProductDB::getProduct(productId)) cart.items = calculateBill(cart.items, *product, false, quantity);
            push();
        };
        a.onUpdatePrice = [this](const QString &lineId, double price) {
            priceCalls.emplace_back(lineId, price);
        };
        a.onReplaceItem = [this](const QString &lineId, const BillItemModel &line) {
            for (BillItemModel &l : cart.items)
                if (l.id == lineId) l = line;
            push();
        };
        a.onRemoveItem = [this](const QString &lineId) {
            // Removes every line that carries the id.
            std::erase_if(cart.items, [&](const BillItemModel &l) { return l.id == lineId; });
            push();
        };
        a.onClear = [this] {
            cart = {};
            push();
        };
        a.onSelectTable = [this](const std::optional<RestaurantTable> &table) {
            cart.selectedTable = table;
            push();
        };
        return a;
    }

    // The layout as the counter's page in the 1280 x 800 window.
    CafeteriaLayout *makeLayout() {
        // Each call builds a new layout and pushes it onto the navigator; the fixture keeps only
        // the newest pointer.
        layout = new CafeteriaLayout(cartActions());
        navigator->push(layout);
        settle();
        return layout;
    }

    void push() {
        // Does nothing before makeLayout, so callbacks and setCart are harmless without a page.
        if (layout) layout->setCart(cart);
    }

    void setCart(std::vector<BillItemModel> items, std::optional<RestaurantTable> table = std::nullopt,
                 std::optional<QString> orderId = std::nullopt) {
        // Fields go in CartState's order: items, then order id, then table.
        cart = {std::move(items), std::move(orderId), std::move(table)};
        push();
        settle();
    }

    static void activate(const char *addon) { wait(AddonsDB::setAddonActive(QString::fromLatin1(addon), true)); }

    static Product product(const QString &name, double price, const QString &barcode = {},
                           const std::optional<QString> &category = std::nullopt, int64_t usage = 0) {
        Product p = Product::create(name, barcode, price, 0.0, category, 10, QString());
        p.usageCount = usage;
        wait(ProductDB::saveProduct(p));
        return p;
    }

    static BillItemModel line(const QString &name, double price, double unitTax, double quantity, KotOptions options = {}) {
        // The product id is "p-" plus the name, so two lines with the same name share a product
        // id.
        BillItemModel l = BillItemModel::fromProduct(
            {.barcode = "", .name = name, .productId = "p-" + name, .unit = "pc", .price = price, .quantity = quantity,
             .unitTax = unitTax});
        return l.copyWith({.kotOptions = std::move(options)});
    }

    // Processes events in 20 ms slices until done() holds or ms has passed, then checks done() one
    // last time.
    static bool waitUntil(const std::function<bool()> &done, int ms = 3000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    CartState cart;
    CafeteriaLayout *layout = nullptr;
    QStringList messages;
    std::vector<std::pair<QString, double>> quantityCalls;
    std::vector<std::pair<QString, double>> priceCalls;
};

} // namespace tillora::test

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "controllers/counter_sale.h"
#include "models/bill_item_model.h"
#include "models/product.h"
#include "models/restaurant_table.h"

namespace tillora {

// The cart operations the counter hands to its layout. Each replaces the cart and redraws.
struct CartActions {
    std::function<void(const Product &product, bool isIncrement)> onProductSelected;
    std::function<void(const QString &productId, double quantity)> onUpdateQuantity;
    std::function<void(const QString &lineId, double price)> onUpdatePrice;
    std::function<void(const QString &lineId, const BillItemModel &line)> onReplaceItem;
    std::function<void(const QString &lineId)> onRemoveItem;
    std::function<void()> onClear;
    std::function<void(const std::optional<RestaurantTable> &table)> onSelectTable;
};

// A counter layout: draws the cart state it is given and calls the actions.
class BillingLayout : public QWidget {
    Q_OBJECT
public:
    BillingLayout(CartActions actions, QWidget *parent = nullptr) : QWidget(parent), actions_(std::move(actions)) {}
    // Called on every cart change (a new list each time).
    virtual void setCart(const CartState &state) = 0;

protected:
    const CartActions &actions() const { return actions_; }

private:
    CartActions actions_;
};

} // namespace tillora

namespace tillora {

// The two counter layouts. The default one shows only the cart (no table, no loaded order id).
BillingLayout *createDefaultLayout(CartActions actions, QWidget *parent);
BillingLayout *createCafeteriaLayout(CartActions actions, QWidget *parent);

} // namespace tillora

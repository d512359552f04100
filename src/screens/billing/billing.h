#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "components/billing_layouts/common/billing_layout.h"
#include "models/bill_item_model.h"
#include "models/product.h"
#include "models/restaurant_table.h"
#include "models/table_order.h"

namespace tillora {

class BarcodeListener;

// The sales counter: owns the cart, the order loaded into it and the chosen table, hands the cart
// operations to the layout of the shop kind (the cafeteria layout for cafes and restaurants, the
// default one otherwise) and hears the barcode scanner for as long as it is shown.
class Billing : public QWidget {
    Q_OBJECT
public:
    // tableOrder: an order handed over by the navigation; its lines replace the cart, and
    // onOrderLoaded runs once it is loaded (after the current frame).
    Billing(std::optional<TableOrder> tableOrder, std::function<void()> onOrderLoaded, QWidget *parent = nullptr);
    ~Billing() override;

    // The cart operations; each makes a new cart and hands it to the layout.
    void onProductSelected(const Product &product, bool isIncrement = true);
    void onUpdateQuantity(const QString &productId, double quantity);
    void onUpdatePrice(const QString &lineId, double price);
    void onReplaceItem(const QString &lineId, const BillItemModel &line);
    void onRemoveItem(const QString &lineId);
    void onClear();
    void onSelectTable(const std::optional<RestaurantTable> &table);

    // A scanned code: one more of the product with exactly that barcode, or "Product not found".
    void onBarcodeScanned(const QString &code);

    // Another order handed over: loaded as at construction. None, or the order already loaded,
    // changes nothing.
    void setTableOrder(const std::optional<TableOrder> &order);

    const CartState &cart() const { return state_; }
    const std::vector<BillItemModel> &items() const { return state_.items; }
    BillingLayout *billingLayout() const { return layout_; }

signals:
    // After every cart change, once the layout has the new cart.
    void cartChanged();

private:
    CartActions makeActions();
    void setItems(std::vector<BillItemModel> items);
    // setItems for a changed cart, unless a figure would leave its range: then the cart stays and
    // the reason shows. Returns whether the cart changed.
    bool changeItems(std::vector<BillItemModel> items);
    void publish();
    void loadOrder(const TableOrder &order);
    std::optional<Product> findByBarcode(const QString &code);

    CartState state_;
    std::optional<QString> handedOrderId_;
    std::function<void()> onOrderLoaded_;
    QPointer<BillingLayout> layout_;
    BarcodeListener *listener_ = nullptr;
};

} // namespace tillora

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "models/bill_item_model.h"
#include "models/customer_model.h"
#include "models/restaurant_table.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tillora {

class LastChangeLabel;
class OverlayDialog;

// The cart operations the order lines use.
struct BillingAreaActions {
    std::function<void(const QString &productId, double quantity)> onUpdateQuantity;
    std::function<void(const QString &lineId, double price)> onUpdatePrice;
    std::function<void(const QString &lineId)> onRemoveItem;
    std::function<void()> onClear;
    std::function<void(const std::optional<RestaurantTable> &)> onSelectTable;
};

// The unit price a line shows: price and its options, with the unit tax under the inclusive method.
double shownUnitPrice(const BillItemModel &line, bool inclusive);
// The option rows under a line's name: "  • Extra shot (+1.50)".
QStringList kotOptionTexts(const BillItemModel &line);

// "Update Quantity": a keypad field prefilled with the line's quantity; "Update" hands on a number
// above 0 and closes, anything else is ignored.
OverlayDialog *showCafeteriaQuantityDialog(double quantity, std::function<void(double)> onUpdate);
// "Update Price": prefilled with the unit price as the store enters it (with tax when inclusive);
// "Update" hands on a number of 0 or more and closes.
OverlayDialog *showCafeteriaPriceDialog(double shownPrice, std::function<void(double)> onUpdate);

// One order line: position badge, name, option rows, price line and the stepper.
class CafeteriaLineRow : public QWidget {
    Q_OBJECT
public:
    CafeteriaLineRow(int position, const BillItemModel &line, bool inclusive, const BillingAreaActions &actions,
                     QWidget *parent = nullptr);
    const BillItemModel &line() const { return line_; }
    QLabel *badge() const { return badge_; }
    const std::vector<QLabel *> &optionLabels() const { return options_; }
    QPushButton *priceLine() const { return priceLine_; }
    // "9.52 x 2 = " as shown before the line total.
    QString priceLineText() const;
    QWidget *lineTotal() const { return total_; }
    QToolButton *minusButton() const { return minus_; }
    QToolButton *plusButton() const { return plus_; }
    QPushButton *quantityButton() const { return quantity_; }

private:
    BillItemModel line_;
    bool inclusive_;
    QLabel *badge_;
    QLabel *name_;
    std::vector<QLabel *> options_;
    QPushButton *priceLine_;
    QLabel *priceLabel_;
    QLabel *timesLabel_;
    QWidget *total_;
    QToolButton *minus_;
    QToolButton *plus_;
    QPushButton *quantity_;
};

// The top of the right-hand panel: the table bar (with the tables add-on) and the order lines.
class CafeteriaBillingArea : public QWidget {
    Q_OBJECT
public:
    explicit CafeteriaBillingArea(BillingAreaActions actions, QWidget *parent = nullptr);

    void setState(const std::vector<BillItemModel> &items, const std::optional<CustomerModel> &customer,
                  const std::optional<RestaurantTable> &selectedTable);

    // Null without the tables add-on.
    QWidget *tableBar() const { return tableBar_; }
    QPushButton *tableStrip() const { return tableStrip_; }
    QLabel *tableLabel() const { return tableLabel_; }
    QToolButton *removeTableButton() const { return removeTable_; }
    QToolButton *clearOrderButton() const { return clearOrder_; }
    QWidget *emptyView() const { return empty_; }
    // The change of the sale just paid, shown in the empty order until the next line comes.
    void showLastChange(double change);
    LastChangeLabel *lastChange() const { return lastChange_; }
    std::vector<CafeteriaLineRow *> rows() const;

private:
    void rebuildLines();
    void refreshTableBar();

    BillingAreaActions actions_;
    std::vector<BillItemModel> items_;
    std::optional<CustomerModel> customer_;
    std::optional<RestaurantTable> table_;
    QWidget *tableBar_ = nullptr;
    QPushButton *tableStrip_ = nullptr;
    QLabel *tableLabel_ = nullptr;
    QLabel *tableArrow_ = nullptr;
    QToolButton *removeTable_ = nullptr;
    QToolButton *clearOrder_ = nullptr;
    QWidget *empty_ = nullptr;
    LastChangeLabel *lastChange_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *lines_ = nullptr;
};

} // namespace tillora

#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

#include "models/bill_item_model.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tillora {

class Currency;
class LastChangeLabel;
class ElidedLabel;

// One line of the cart table: position, barcode, name, the quantity stepper with the unit, the net
// unit price, the tax of one unit and the line total.
class BillItemRow : public QWidget {
    Q_OBJECT
public:
    BillItemRow(QWidget *parent = nullptr);
    void display(int position, const BillItemModel &line);
    const BillItemModel &line() const { return line_; }

    QLabel *position() const { return sl_; }
    ElidedLabel *barcode() const { return barcode_; }
    ElidedLabel *name() const { return name_; }
    QPushButton *minusButton() const { return minus_; }
    QPushButton *quantityButton() const { return quantity_; }
    QPushButton *plusButton() const { return plus_; }
    QLabel *unit() const { return unit_; }
    Currency *price() const { return price_; }
    Currency *vat() const { return vat_; }
    Currency *total() const { return total_; }

    std::function<void(const BillItemModel &)> onPlus, onMinus, onQuantity;

private:
    BillItemModel line_;
    QLabel *sl_;
    ElidedLabel *barcode_;
    ElidedLabel *name_;
    QPushButton *minus_;
    QPushButton *quantity_;
    QPushButton *plus_;
    QLabel *unit_;
    Currency *price_;
    Currency *vat_;
    Currency *total_;
};

// The cart table: "No items added yet" while empty, else a brand-coloured header and one row per
// line, every second row shaded. Rows are kept and refreshed in place, so a scan redraws one row.
class BillItems : public QWidget {
    Q_OBJECT
public:
    BillItems(std::function<void(const QString &productId, double quantity)> onUpdateQuantity,
              std::function<void(const QString &lineId)> onRemoveItem, QWidget *parent = nullptr);

    void setItems(const std::vector<BillItemModel> &items);

    int rowCount() const { return int(items_.size()); }
    BillItemRow *row(int index) const { return rows_.at(size_t(index)); }
    QLabel *emptyLabel() const { return empty_; }
    // The change of the sale just paid, shown in the empty cart until the next line comes.
    void showLastChange(double change);
    LastChangeLabel *lastChange() const { return lastChange_; }
    QWidget *rowsArea() const;

    // The row actions, as the buttons call them.
    void increase(const BillItemModel &line);
    void decrease(const BillItemModel &line);
    void editQuantity(const BillItemModel &line);

    // The quantity text of the table: shortest decimal text with at least one decimal (1.0, 2.5).
    static QString quantityText(double quantity);

private:
    std::function<void(const QString &, double)> onUpdateQuantity_;
    std::function<void(const QString &)> onRemoveItem_;
    std::vector<BillItemModel> items_;
    std::vector<BillItemRow *> rows_;
    QStackedWidget *pages_;
    QLabel *empty_;
    LastChangeLabel *lastChange_;
    QScrollArea *scroll_;
    QVBoxLayout *rowsLayout_;
};

} // namespace tillora

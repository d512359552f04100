#pragma once

#include <functional>

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include "components/common/theme.h"
#include "models/product.h"


class QPainter;

namespace tillora::products {

// One product tile, painted: the picture box, the name, the price and (unless hidden) the stock
// line, red at or below the product's low-stock level. Painted, not a widget, so a grid of 50,000
// costs only the visible tiles.
struct ProductCard {
    const tillora::Product &product;
    QColor background = theme::surface();
    bool hideStock = false;
    QString currency = QStringLiteral("AED"); // the store's currency code

    // The stock line's colour: red at or below minStockAlert, grey above.
    static QColor stockColor(const tillora::Product &product);
    // The picture area inside a card of this rectangle.
    static QRect imageRect(const QRect &card);

    // The picture comes from the shared network image control: cropped to fill, a small spinner
    // while it loads, the grey picture icon when it fails, our placeholder without an address.
    void paint(QPainter &painter, const QRect &rect) const;
};

// The add card: a blue-grey plus, "Add New " + noun, and the selected category in parentheses.
void paintAddNewProductCard(QPainter &painter, const QRect &rect, const QString &noun, const QString &categoryName,
                            bool hovered);

// Paints the grid's cells; hideStock hides every stock line.
class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProductCardDelegate(QObject *parent = nullptr);

    void setHideStock(bool hide) { hideStock_ = hide; }
    bool hidesStock() const { return hideStock_; }
    void setAddCard(const QString &noun, const QString &categoryName) {
        noun_ = noun;
        categoryName_ = categoryName;
    }
    void setCellSize(const QSize &size) { cellSize_ = size; }
    // Read from the settings by the screen on each rebuild, not by every card on every paint.
    void setCurrency(const QString &code) { currency_ = code; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool hideStock_ = false;
    QString noun_;
    QString categoryName_;
    QString currency_ = QStringLiteral("AED");
    QSize cellSize_{150, 188};
};

} // namespace tillora::products

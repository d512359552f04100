#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::products {

// The line drawings of the products screen.
QIcon inventoryIcon(const QColor &color); // a box: the stock line
QIcon diningIcon(const QColor &color);    // the all-products row
QIcon fastFoodIcon(const QColor &color);  // a category row
QIcon importIcon(const QColor &color);    // the import button

} // namespace tillora::products

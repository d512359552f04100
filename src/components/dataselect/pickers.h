#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "models/customer_model.h"
#include "models/product.h"
#include "models/restaurant_table.h"

namespace tillora {

class SelectCustomer;
class SelectProduct;
class TableSelect;

// The pickers never close themselves on a choice: the action closes them (closePicker).
SelectCustomer *selectCustomer(std::function<void(const CustomerModel &)> onSelect,
                               const std::optional<QString> &selectedId = std::nullopt);
SelectProduct *searchProduct(std::function<void(const Product &)> onSelect);
// Calls the action when the dialog closes with a table or with "Clear Selection" (none); closing it
// any other way calls nothing.
TableSelect *selectTable(std::function<void(const std::optional<RestaurantTable> &)> onSelect);
// Closes the picker dialog that holds this widget.
void closePicker(QWidget *picker);

} // namespace tillora

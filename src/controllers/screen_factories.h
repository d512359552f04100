#pragma once

#include <functional>

#include "models/customer_model.h"

class QWidget;

namespace tillora {

class ActiveOrdersTab;

// What a component opens that a screen owns. A component never includes a screen header: the
// screens put their openers here at start-up (registerScreenFactories, screens/main) and a component
// looks them up in the AppContext. Each entry is empty until registered; callers then open nothing.
struct ScreenFactories {
    // The add-customer form over the main window; onAdded gets the stored customer.
    std::function<void(std::function<void(const CustomerModel &)> onAdded)> showAddCustomer;
    // The live list of active orders, made under parent. Both pointers name the same widget.
    struct ActiveOrders {
        QWidget *widget = nullptr;
        ActiveOrdersTab *tab = nullptr;
    };
    std::function<ActiveOrders(QWidget *parent)> activeOrdersTab;
};

} // namespace tillora

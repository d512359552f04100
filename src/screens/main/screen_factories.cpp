/*
 * Fills a ScreenFactories object with two openers: one shows the add-customer dialog, the other
 * makes a listed ActiveOrdersTab under a given parent. The object is then stored in the AppContext
 * through put().
 */
#include "screens/main/screen_factories.h"

#include <memory>

#include "controllers/app_context.h"
#include "controllers/screen_factories.h"
#include "screens/customers/customer_forms.h"
#include "screens/delivery/active_orders_tab.h"

namespace tillora {

void registerScreenFactories() {
    auto factories = std::make_shared<ScreenFactories>();
    factories->showAddCustomer = [](std::function<void(const CustomerModel &)> onAdded) {
        showAddCustomerDialog(std::move(onAdded));
    };
    factories->activeOrdersTab = [](QWidget *parent) {
        auto *tab = new ActiveOrdersTab(ActiveOrdersTab::HeldSales::listed, parent);
        return ScreenFactories::ActiveOrders{tab, tab};
    };
    AppContext::instance().put(std::move(factories));
}

} // namespace tillora

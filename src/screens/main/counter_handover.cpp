/*
 * Hands a table order to Billing by finding the IndexPage under the main window; returns false
 * when either is missing.
 */
#include "controllers/counter_handover.h"

#include <QMainWindow>

#include "controllers/app_context.h"
#include "screens/main/index_page.h"

namespace tillora {

bool loadOrderIntoCounter(const TableOrder &order) {
    QWidget *window = AppContext::instance().mainWindow();
    auto *index = window ? window->findChild<IndexPage *>() : nullptr;
    if (!index) return false;
    index->openTableOrder(order);
    return true;
}

} // namespace tillora

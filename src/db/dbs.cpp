/*
 * Holds the box variables that start-up assigns, and the DB registry over them. The first call to
 * an accessor copies its variable's handle through keep; every later call returns that copy.
 * Reading a LateBox before assignment throws a logic_error naming the field. DB::engine returns
 * the engine given to setEngine, or kevra::engine() when none was set. resetForTesting clears the
 * operation log, the kept handles and the variables.
 */
#include "db/dbs.h"

#include "db/operation_log.h"

#include <stdexcept>

namespace tillora {

kevra::Box &LateBox::get() const { return *ptr(); }

const kevra::BoxPtr &LateBox::ptr() const {
    if (!box_)
        throw std::logic_error(std::string("LateInitializationError: Field '") + name_ + "' has not been initialized.");
    return box_;
}

LateBox mainBox("mainBox");
LateBox productsBox("productsBox");
LateBox ordersBox("ordersBox");
LateBox categoriesBox("categoriesBox");
LateBox billBox("billBox");
LateBox customerBox("customerBox");
LateBox reportsBox("reportsBox");
LateBox tablesBox("tablesBox");
LateBox tableOrdersBox("tableOrdersBox");
LateBox staffBox("staffBox");
LateBox kotOptionsBox("kotOptionsBox");
LateBox vendorsBox("vendorsBox");
LateBox purchasesBox("purchasesBox");
LateBox intentsBox("intentsBox");
LateBox setAsideIntentsBox("setAsideIntentsBox");

const std::vector<BoxSlot> &boxSlots() {
    static const std::vector<BoxSlot> entries = {
        {"bMain", &mainBox},         {"bProducts", &productsBox},       {"bOrders", &ordersBox},
        {"bCategories", &categoriesBox}, {"bBills", &billBox},          {"bCustomers", &customerBox},
        {"bReports", &reportsBox},   {"bTables", &tablesBox},           {"bTableOrders", &tableOrdersBox},
        {"bStaffs", &staffBox},      {"bKotOptions", &kotOptionsBox},   {"bVendors", &vendorsBox},
        {"bPurchases", &purchasesBox}, {"bIntents", &intentsBox},
        {"bIntentsSetAside", &setAsideIntentsBox},
    };
    return entries;
}

namespace {

struct Kept {
    // One slot per DB accessor. The index each accessor passes to keep is its place here, 0 to 14.
    kevra::BoxPtr boxes[15];
};
Kept &kept() {
    static Kept k;
    return k;
}

// Once a slot is filled, reassigning the variable does not change what DB returns until
// resetForTesting clears the slot. If the variable is unassigned, ptr throws and the slot stays
// empty, so the next call tries again.
kevra::Box &keep(int i, const LateBox &variable) {
    kevra::BoxPtr &slot = kept().boxes[i];
    if (!slot) slot = variable.ptr();
    return *slot;
}

} // namespace

kevra::Box &DB::main() { return keep(0, mainBox); }
kevra::Box &DB::products() { return keep(1, productsBox); }
kevra::Box &DB::orders() { return keep(2, ordersBox); }
kevra::Box &DB::categories() { return keep(3, categoriesBox); }
kevra::Box &DB::bills() { return keep(4, billBox); }
kevra::Box &DB::customers() { return keep(5, customerBox); }
kevra::Box &DB::reports() { return keep(6, reportsBox); }
kevra::Box &DB::tables() { return keep(7, tablesBox); }
kevra::Box &DB::tableOrders() { return keep(8, tableOrdersBox); }
kevra::Box &DB::staffs() { return keep(9, staffBox); }
kevra::Box &DB::kotOptions() { return keep(10, kotOptionsBox); }
kevra::Box &DB::vendors() { return keep(11, vendorsBox); }
kevra::Box &DB::purchases() { return keep(12, purchasesBox); }
kevra::Box &DB::intents() { return keep(13, intentsBox); }
kevra::Box &DB::setAsideIntents() { return keep(14, setAsideIntentsBox); }

namespace {
kevra::Engine *currentEngine = nullptr;
} // namespace

// A null engine means kevra's default.
kevra::Engine &DB::engine() { return currentEngine ? *currentEngine : kevra::engine(); }
void DB::setEngine(kevra::Engine *engine) { currentEngine = engine; }

void DB::resetForTesting() {
    OperationLog::resetForTesting();
    // Both the kept handles and the variables are cleared. Otherwise a later accessor call would
    // keep returning the previous test's box.
    for (auto &b : kept().boxes) b.reset();
    for (const BoxSlot &s : boxSlots()) s.variable->reset();
}

} // namespace tillora

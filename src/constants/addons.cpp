/*
 * Holds the add-on catalogue as a function-local static, built once on first use, and looks
 * entries up by id.
 */
#include "constants/addons.h"

namespace tillora {

// Fields in order: id, name, description, icon, menu, enabled, eatery, retail. The returned
// reference stays valid for the rest of the program.
const std::vector<AddonEntry> &addons() {
    using enum AddonIcon;
    // The digital menu is offered to no shop kind yet, so the store never shows it.
    static const std::vector<AddonEntry> entries = {
        {addon_ids::purchase, "Purchase", "Manage purchase and vendors", shoppingCart, false, true, true, true},
        {addon_ids::vatReport, "VAT Report", "Generate VAT Report for Sales & Purchase", percent, false, true, true,
         true},
        {addon_ids::tables, "Tables", "Manage table, seating & orders", tableRestaurant, true, true, true, false},
        {addon_ids::credits, "Credits", "Manage credit payments from customers", creditCard, true, true, true, true},
        {addon_ids::delivery, "Delivery", "Manage active delivery orders and drivers", deliveryScooter, true, true,
         true, true},
        {addon_ids::kot, "KOT", "Manage Kitchen Orders & KOT Print Settings", restaurant, false, true, true, false},
        {addon_ids::digitalMenu, "Digital Menu", "Create and Share Digital Menu", bookOutlined, false, true, false,
         false},
        {addon_ids::exportData, "Export", "Export Tillora data to Excel File", fileUpload, false, true, true, true},
    };
    return entries;
}

const AddonEntry *findAddon(const QString &id) {
    // A linear scan in catalogue order; the first entry with an equal id wins.
    for (const AddonEntry &e : addons())
        if (e.id == id) return &e;
    // The pointer returned otherwise points into the static vector, so it stays valid after the
    // call.
    return nullptr;
}

} // namespace tillora

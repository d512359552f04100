#pragma once

#include <vector>

#include <QString>

namespace tillora {

namespace addon_ids {
inline constexpr const char *purchase = "addon-purchase";
inline constexpr const char *vatReport = "addon-vat-report";
inline constexpr const char *tables = "addon-tables";
inline constexpr const char *credits = "addon-credits";
inline constexpr const char *delivery = "addon-delivery";
inline constexpr const char *kot = "addon-kot";
inline constexpr const char *digitalMenu = "addon-digital-menu";
inline constexpr const char *exportData = "addon-export";
} // namespace addon_ids

// The picture of an add-on's card; the screens map it to an icon of the toolkit.
enum class AddonIcon { shoppingCart, percent, tableRestaurant, creditCard, deliveryScooter, restaurant, bookOutlined,
                       fileUpload };

struct AddonEntry {
    QString id;
    QString name;        // card title
    QString description; // card text
    AddonIcon icon;
    bool menu;    // the menu flag an activation starts with
    bool enabled; // true in every entry
    bool eatery;  // offered to cafes and restaurants
    bool retail;  // offered to retail shops
};

// The eight add-ons in the order the store shows them.
const std::vector<AddonEntry> &addons();
// The catalogue entry of an id; nullptr when there is none.
const AddonEntry *findAddon(const QString &id);

} // namespace tillora

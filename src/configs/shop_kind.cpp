/*
 * Sorts the shop type setting into eatery and retail kinds and words the delivery labels by it.
 * Every call reads the setting anew.
 */
#include "configs/shop_kind.h"

#include "configs/main_db.h"

namespace tillora {

bool isEatery() {
    const QString kind = MainDB::shopType();
    return kind == QLatin1String("cafe") || kind == QLatin1String("restaurant");
}

bool isRetail() {
    const QString kind = MainDB::shopType();
    return kind == QLatin1String("retail") || kind == QLatin1String("grocery") || kind == QLatin1String("supermarket");
}

QString deliveryTypeToString(DeliveryType type) {
    switch (type) {
    case DeliveryType::delivery:
        return QStringLiteral("Delivery");
    case DeliveryType::pickup:
        // Each label call reads the shop type again, so a changed setting shows on the next call.
        return isEatery() ? QStringLiteral("Take Away") : QStringLiteral("Pickup");
    case DeliveryType::inShop:
        return isEatery() ? QStringLiteral("Dine In") : QStringLiteral("In-Store");
    }
    // Reached only for a value outside the enum's three cases, which gets an empty label.
    return QString();
}

} // namespace tillora

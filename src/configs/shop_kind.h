#pragma once

#include <QString>

#include "models/bill_enums.h"

namespace tillora {

// Shop kinds from the main box's "licenseShopType" (default "grocery"), read on every call.
// A kind in neither list is neither eatery nor retail.
bool isEatery(); // "cafe", "restaurant"
bool isRetail(); // "retail", "grocery", "supermarket"

// The label of a delivery type, in the words of the shop kind: "Take Away" / "Dine In" in eateries,
// "Pickup" / "In-Store" elsewhere.
QString deliveryTypeToString(DeliveryType type);

} // namespace tillora

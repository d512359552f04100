#pragma once

#include <array>

#include <QString>

#include "kevra/value.h"

namespace tillora {

// How a bill was paid. Stored by value name ("cash", "card", "online", "other").
enum class PaymentMethod { cash, card, online, other };
inline constexpr std::array<PaymentMethod, 4> kPaymentMethods = {PaymentMethod::cash, PaymentMethod::card,
                                                                 PaymentMethod::online, PaymentMethod::other};

// How a sale left the shop. Stored by value name ("delivery", "pickup", "inShop").
enum class DeliveryType { delivery, pickup, inShop };
inline constexpr std::array<DeliveryType, 3> kDeliveryTypes = {DeliveryType::delivery, DeliveryType::pickup,
                                                               DeliveryType::inShop};

// The bare value name, as stored: "cash", "inShop".
QString valueName(PaymentMethod method);
QString valueName(DeliveryType type);

// The text form of the value as a whole: "PaymentMethod.cash", "DeliveryType.inShop".
// Records never store this form.
QString toString(PaymentMethod method);
QString toString(DeliveryType type);

// Reads a stored value name: the first value whose name equals it. A value that is absent (null), not a
// text or no value name gives the fallback (cash, inShop); this read never fails.
PaymentMethod paymentMethodFromStored(const kevra::Value &stored);
DeliveryType deliveryTypeFromStored(const kevra::Value &stored);

} // namespace tillora

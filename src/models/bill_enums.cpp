/*
 * Converts the bill enums to and from their stored value names. valueName gives the bare name and
 * toString adds the type prefix. The two FromStored readers map a stored value back through one
 * shared template, each with its own fixed fallback.
 */
#include "models/bill_enums.h"

namespace tillora {

namespace {

template <typename E, size_t N>
E fromStoredName(const kevra::Value &stored, const std::array<E, N> &values, E fallback) {
    // A linear search over the listed values with a case-sensitive compare: "card" gives card,
    // while "Card" or a number gives the fallback.
    if (!stored.isString()) return fallback;
    const QString name = stored.toString();
    for (E v : values)
        if (valueName(v) == name) return v;
    return fallback;
}

} // namespace

QString valueName(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::cash: return QStringLiteral("cash");
    case PaymentMethod::card: return QStringLiteral("card");
    case PaymentMethod::online: return QStringLiteral("online");
    case PaymentMethod::other: return QStringLiteral("other");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return QString();
}

QString valueName(DeliveryType type) {
    switch (type) {
    case DeliveryType::delivery: return QStringLiteral("delivery");
    case DeliveryType::pickup: return QStringLiteral("pickup");
    case DeliveryType::inShop: return QStringLiteral("inShop");
    }
    return QString();
}

QString toString(PaymentMethod method) { return QStringLiteral("PaymentMethod.") + valueName(method); }
QString toString(DeliveryType type) { return QStringLiteral("DeliveryType.") + valueName(type); }

PaymentMethod paymentMethodFromStored(const kevra::Value &stored) {
    return fromStoredName(stored, kPaymentMethods, PaymentMethod::cash);
}

DeliveryType deliveryTypeFromStored(const kevra::Value &stored) {
    return fromStoredName(stored, kDeliveryTypes, DeliveryType::inShop);
}

} // namespace tillora

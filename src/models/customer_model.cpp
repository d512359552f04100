/*
 * Converts customer enums and records to and from their stored form. Each enum maps to its name by
 * position in a name table and is read back through one fallback search. Both fromMap overloads
 * share one reader, which uses reqString for the contact fields and gives the rest defaults.
 */
#include "models/customer_model.h"

#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/ulid.h"

namespace tillora {

namespace {
// Each table lists the names in enumerator order. valueName indexes it by the enum value and
// fromStored casts the matching index back, so a new enumerator needs its name at the same
// position.
const char *const kTypeNames[] = {"individual", "business"};
const char *const kStatusNames[] = {"active", "inactive", "blacklisted"};

template <typename E, size_t N>
E fromStored(const Value &stored, const char *const (&names)[N], E fallback) {
    if (!stored.isString()) return fallback;
    const QString name = stored.toString();
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i])) return static_cast<E>(i);
    return fallback;
}
} // namespace

QString valueName(CustomerType type) { return QLatin1String(kTypeNames[static_cast<int>(type)]); }
QString valueName(CustomerStatus status) { return QLatin1String(kStatusNames[static_cast<int>(status)]); }
QString toString(CustomerType type) { return QStringLiteral("CustomerType.") + valueName(type); }
QString toString(CustomerStatus status) { return QStringLiteral("CustomerStatus.") + valueName(status); }

CustomerType customerTypeFromStored(const Value &stored) {
    return fromStored(stored, kTypeNames, CustomerType::individual);
}

CustomerStatus customerStatusFromStored(const Value &stored) {
    return fromStored(stored, kStatusNames, CustomerStatus::active);
}

CustomerModel CustomerModel::create(const QString &fullName, const QString &phone, const QString &email,
                                    const QString &billingAddress, const QString &taxNumber,
                                    CustomerType customerType, CustomerStatus status) {
    CustomerModel c;
    c.id = newUlid();
    c.fullName = fullName;
    c.phone = phone;
    c.email = email;
    c.billingAddress = billingAddress;
    c.taxNumber = taxNumber;
    c.customerType = customerType;
    c.dateCreated = Clock::now();
    c.status = status;
    return c;
}

CustomerModel CustomerModel::fromMap(const Map &map) { return read(map, std::nullopt); }

CustomerModel CustomerModel::fromMap(const Map &map, const QString &fallbackId) { return read(map, fallbackId); }

CustomerModel CustomerModel::read(const Map &map, const std::optional<QString> &fallbackId) {
    CustomerModel c;
    // newUlid() runs on every read without a fallback id, because value_or takes its argument
    // eagerly.
    c.id = record::optString(map, "id").value_or(fallbackId ? *fallbackId : newUlid());
    // fullName, phone, email and billingAddress go through reqString, while taxNumber, usageCount
    // and creditBalance fall back to defaults.
    c.fullName = record::reqString(map, "fullName");
    c.phone = record::reqString(map, "phone");
    c.email = record::reqString(map, "email");
    c.billingAddress = record::reqString(map, "billingAddress");
    c.taxNumber = record::stringOr(map, "taxNumber", QString());
    // An absent key reads as individual here, and an absent status reads as active below.
    c.customerType = customerTypeFromStored(map.value("customerType"));
    // Unlike the enums, dateCreated has no fallback: its text goes through reqString and is parsed
    // by dateTimeFromText.
    c.dateCreated = dateTimeFromText(record::reqString(map, "dateCreated"));
    c.status = customerStatusFromStored(map.value("status"));
    c.usageCount = record::intOr(map, "usageCount", 0);
    c.creditBalance = record::numOr(map, "creditBalance", 0.0);
    return c;
}

Map CustomerModel::toMap() const {
    return record::MapBuilder()("id", id)("fullName", fullName)("phone", phone)("email", email)(
        "billingAddress", billingAddress)("taxNumber", taxNumber)("customerType", valueName(customerType))(
        "dateCreated", dateTimeToText(dateCreated))("status", valueName(status))("usageCount", usageCount)(
        "creditBalance", creditBalance);
}

} // namespace tillora

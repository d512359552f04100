#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "models/record.h"

namespace tillora {

// Stored by value name ("individual", "business").
enum class CustomerType { individual, business };
inline constexpr std::array<CustomerType, 2> kCustomerTypes = {CustomerType::individual, CustomerType::business};

// Stored by value name. The forms only ever set active; the others come from stored data.
enum class CustomerStatus { active, inactive, blacklisted };
inline constexpr std::array<CustomerStatus, 3> kCustomerStatuses = {CustomerStatus::active, CustomerStatus::inactive,
                                                                     CustomerStatus::blacklisted};

// The stored value name: "business".
QString valueName(CustomerType type);
QString valueName(CustomerStatus status);
// The text form of the value as a whole: "CustomerType.business". Never stored.
QString toString(CustomerType type);
QString toString(CustomerStatus status);
// The first value whose name equals the stored value; individual / active for anything else
// (absent, not a text, an unknown name). This read never fails.
CustomerType customerTypeFromStored(const Value &stored);
CustomerStatus customerStatusFromStored(const Value &stored);

struct CustomerModel : CopyWith<CustomerModel> {
    QString id;
    QString fullName;
    QString phone;
    QString email;          // "" when none
    QString billingAddress; // "" when none
    QString taxNumber;      // "" when none
    CustomerType customerType = CustomerType::individual;
    QDateTime dateCreated;
    CustomerStatus status = CustomerStatus::active;
    int64_t usageCount = 0;
    double creditBalance = 0.0; // positive: the customer owes the shop

    // A customer made now with a new id, no uses and no credit.
    static CustomerModel create(const QString &fullName, const QString &phone, const QString &email,
                                const QString &billingAddress, const QString &taxNumber, CustomerType customerType,
                                CustomerStatus status);

    // A stored map without an id gets a new one on every read.
    static CustomerModel fromMap(const Map &map);
    // A stored map without an id takes the box key it is stored under, so a balance update replaces
    // the record instead of adding a second one.
    static CustomerModel fromMap(const Map &map, const QString &fallbackId);
    Map toMap() const;

    // The phone as every card shows it: "N/A" when there is none, so no card shows a blank.
    QString shownPhone() const { return phone.isEmpty() ? QStringLiteral("N/A") : phone; }

    friend bool operator==(const CustomerModel &a, const CustomerModel &b);

private:
    static CustomerModel read(const Map &map, const std::optional<QString> &fallbackId);
    auto tie() const {
        return std::tie(id, fullName, phone, email, billingAddress, taxNumber, customerType, dateCreated, status,
                        usageCount, creditBalance);
    }
};

inline bool operator==(const CustomerModel &a, const CustomerModel &b) { return a.tie() == b.tie(); }

} // namespace tillora

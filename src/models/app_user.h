#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "models/record.h"

namespace tillora {

// A staff member from the provisioned staff list; the system never writes one.
struct AppUser : CopyWith<AppUser> {
    QString id;
    QString username;
    QString pin; // the sign-in PIN
    QString role = QStringLiteral("cashier"); // "cashier", "manager" or "delivery_person"
    // Only active staff sign in, drive or manage; others stay readable for old bills.
    QString status = QStringLiteral("active");

    bool isActive() const { return status == QLatin1String("active"); }
    bool isDeliveryPerson() const { return role == QLatin1String("delivery_person"); }

    // A stored map without an id gets a new one on every read.
    static AppUser fromMap(const Map &map);
    // A stored map without an id takes the box key it is stored under.
    static AppUser fromMap(const Map &map, const QString &fallbackId);

    friend bool operator==(const AppUser &a, const AppUser &b);

private:
    static AppUser read(const Map &map, const std::optional<QString> &fallbackId);
    auto tie() const { return std::tie(id, username, pin, role, status); }
};

inline bool operator==(const AppUser &a, const AppUser &b) { return a.tie() == b.tie(); }

} // namespace tillora

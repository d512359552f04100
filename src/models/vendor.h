#pragma once

#include <tuple>

#include <QDateTime>
#include <QString>

#include "models/record.h"

namespace tillora {

// A supplier. Vendors are never removed; a deleted one stays stored with isActive false so that
// old purchases still name it.
struct Vendor : CopyWith<Vendor> {
    QString id;
    QString name;
    QString contactPerson;
    QString phone;
    QString email;
    QString address;
    QString taxNumber;
    QString notes;
    QDateTime createdAt;
    bool isActive = true;

    // An active vendor made now with a new id.
    static Vendor create(const QString &address, const QString &contactPerson, const QString &email,
                         const QString &name, const QString &notes, const QString &phone,
                         const QString &taxNumber);

    static Vendor fromMap(const Map &map);
    Map toMap() const;

private:
    auto tie() const {
        return std::tie(id, name, contactPerson, phone, email, address, taxNumber, notes, createdAt, isActive);
    }

public:
    friend bool operator==(const Vendor &a, const Vendor &b) { return a.tie() == b.tie(); }
};

} // namespace tillora

/*
 * Makes new suppliers and reads and writes them as record maps, with createdAt turned to text and
 * back through the date helpers.
 */
#include "models/vendor.h"

#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/ulid.h"

namespace tillora {

Vendor Vendor::create(const QString &address, const QString &contactPerson, const QString &email,
                      const QString &name, const QString &notes, const QString &phone, const QString &taxNumber) {
    Vendor v;
    // A fresh id from newUlid and the current clock time; the vendor starts active.
    v.id = newUlid();
    v.name = name;
    v.contactPerson = contactPerson;
    v.phone = phone;
    v.email = email;
    v.address = address;
    v.taxNumber = taxNumber;
    v.notes = notes;
    v.createdAt = Clock::now();
    v.isActive = true;
    return v;
}

Vendor Vendor::fromMap(const Map &map) {
    Vendor v;
    // id, name, phone and createdAt go through reqString; the other texts fall back to empty text.
    v.id = record::reqString(map, "id");
    v.name = record::reqString(map, "name");
    v.contactPerson = record::stringOr(map, "contactPerson", QString());
    v.phone = record::reqString(map, "phone");
    v.email = record::stringOr(map, "email", QString());
    v.address = record::stringOr(map, "address", QString());
    v.taxNumber = record::stringOr(map, "taxNumber", QString());
    v.notes = record::stringOr(map, "notes", QString());
    v.createdAt = dateTimeFromText(record::reqString(map, "createdAt"));
    // A map without isActive reads as an active vendor.
    v.isActive = record::boolOr(map, "isActive", true);
    return v;
}

Map Vendor::toMap() const {
    // Every field is written, empty texts included.
    return record::MapBuilder()("id", id)("name", name)("contactPerson", contactPerson)("phone", phone)(
        "email", email)("address", address)("taxNumber", taxNumber)("notes", notes)(
        "createdAt", dateTimeToText(createdAt))("isActive", isActive);
}

} // namespace tillora

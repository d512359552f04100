/*
 * Keeps vendors in the vendors box by id and treats deletion as a flag: deleteVendor rereads the
 * vendor and stores it again with isActive false. Every list, search and name check goes through
 * activeVendors, which decodes each stored vendor and drops inactive ones, so one undecodable
 * vendor fails the whole read. getVendor decodes a single key and does not filter on the flag.
 */
#include "db/vendor_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "kevra/future.h"

namespace tillora {

namespace {
std::vector<Vendor> activeVendors() {
    std::vector<Vendor> active;
    for (const Value &v : DB::vendors().values()) {
        Vendor vendor = Vendor::fromMap(record::asMap(v, "vendor"));
        if (vendor.isActive) active.push_back(std::move(vendor));
    }
    return active;
}
} // namespace

ReadResult<std::vector<Vendor>> VendorDB::getAllVendors() { return readOrError(activeVendors); }

ReadResult<std::vector<Vendor>> VendorDB::getVendorsSorted() {
    return readOrError([] {
        std::vector<Vendor> sorted = activeVendors();
        // stable_sort keeps vendors with equal names in their key order; the case-sensitive
        // comparison puts "Zed" before "abc".
        std::stable_sort(sorted.begin(), sorted.end(), [](const Vendor &a, const Vendor &b) {
            return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
        });
        return sorted;
    });
}

std::optional<Vendor> VendorDB::getVendor(const QString &id) {
    return readOrThrow({}, [&id]() -> std::optional<Vendor> {
        const Value v = DB::vendors().get(id);
        if (v.isNull()) return std::nullopt;
        return Vendor::fromMap(record::asMap(v, "vendor"));
    });
}

QFuture<void> VendorDB::addVendor(const Vendor &vendor) { return DB::vendors().put(vendor.id, vendor.toMap()); }

QFuture<void> VendorDB::deleteVendor(const QString &id) {
    const std::optional<Vendor> vendor = getVendor(id);
    if (!vendor) return kevra::readyFuture();
    return addVendor(vendor->copyWith([](Vendor &v) { v.isActive = false; }));
}

ReadResult<std::vector<Vendor>> VendorDB::searchVendors(const QString &query) {
    // The query is lowered once, in the capture. An empty query is contained in every string, so
    // it matches every active vendor.
    return readOrError([q = query.toLower()] {
        std::vector<Vendor> found;
        for (Vendor &v : activeVendors()) {
            if (v.name.toLower().contains(q) || v.phone.toLower().contains(q) || v.email.toLower().contains(q) ||
                v.contactPerson.toLower().contains(q))
                found.push_back(std::move(v));
        }
        return found;
    });
}

bool VendorDB::vendorNameExists(const QString &name, const std::optional<QString> &excludeId) {
    return readOrThrow({}, [&] {
        const QString wanted = name.toLower();
        for (const Vendor &v : activeVendors())
            if (v.name.toLower() == wanted && (!excludeId || v.id != *excludeId)) return true;
        return false;
    });
}

} // namespace tillora

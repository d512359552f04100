#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "models/vendor.h"

namespace tillora {

// Vendors in their box (DB::vendors()), keyed by id. Deleting only deactivates: lists, searches and
// the name check see active vendors alone, getVendor sees all.
class VendorDB {
public:
    explicit VendorDB(kevra::Box &box) : box_(box) {}

    // Active vendors in key order.
    std::vector<Vendor> getAllVendors() const;
    // Active vendors by name, comparing UTF-16 code units (upper case before lower case).
    std::vector<Vendor> getVendorsSorted() const;
    std::optional<Vendor> getVendor(const QString &id) const;
    // Adds or replaces; completes when written.
    QFuture<void> addVendor(const Vendor &vendor);
    // Stores the vendor again as inactive; completes at once when there is no such vendor.
    QFuture<void> deleteVendor(const QString &id);
    // Active vendors whose name, phone, e-mail or contact person contains the query, ignoring case.
    std::vector<Vendor> searchVendors(const QString &query) const;
    // Whether another active vendor has this name, ignoring case; excludeId is the vendor being edited.
    bool vendorNameExists(const QString &name, const std::optional<QString> &excludeId = std::nullopt) const;

private:
    kevra::Box &box_;
};

} // namespace tillora

#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/vendor.h"
#include "utils/read_result.h"

namespace tillora {

// Vendors in DB::vendors(), keyed by id. Deleting only deactivates: lists, searches and the name
// check see active vendors alone, getVendor sees all. One unreadable vendor fails a list; the other
// reads throw a ReadFailure with its kind.
class VendorDB {
public:
    VendorDB() = delete;

    // Active vendors in key order.
    static ReadResult<std::vector<Vendor>> getAllVendors();
    // Active vendors by name, comparing UTF-16 code units (upper case before lower case).
    static ReadResult<std::vector<Vendor>> getVendorsSorted();
    static std::optional<Vendor> getVendor(const QString &id);
    // Adds or replaces; completes when written.
    static QFuture<void> addVendor(const Vendor &vendor);
    // Stores the vendor again as inactive; completes at once when there is no such vendor.
    static QFuture<void> deleteVendor(const QString &id);
    // Active vendors whose name, phone, e-mail or contact person contains the query, ignoring case.
    static ReadResult<std::vector<Vendor>> searchVendors(const QString &query);
    // Whether another active vendor has this name, ignoring case; excludeId is the vendor being edited.
    static bool vendorNameExists(const QString &name, const std::optional<QString> &excludeId = std::nullopt);
};

} // namespace tillora

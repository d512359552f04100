#pragma once

#include <optional>

#include <QFuture>
#include <QString>

#include "controllers/sale_operations.h"
#include "models/bill_model.h"
#include "utils/read_error.h"

namespace tillora {

class OverlayDialog;

// The staff names a bill's detail shows, looked up when the dialog opens; none for a staff member
// who is not found. A staff record that cannot be read leaves its name out and says why in `failure`.
struct SaleStaff {
    std::optional<QString> cashier;
    std::optional<QString> deliveryBy;
    std::optional<ReadError> failure;
};
SaleStaff staffOfBill(const BillModel &bill);

// The duplicate receipt of a stored bill, sent to the default printer ("No printer found" in red
// when none is stored). Holds everything by value, so it finishes whatever happens to the screens.
QFuture<void> reprintBill(const BillModel &bill, const SaleStaff &staff);

// Opens the "Bill Details" dialog for one bill on the main window and returns at once.
OverlayDialog *showSaleDetail(const BillModel &bill);

} // namespace tillora

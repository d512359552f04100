#pragma once

#include "models/bill_model.h"

namespace tillora {

// What the VAT report takes of one bill: its VAT and its gross, summed line by line in doubles.
// The archive's month figures keep these per bill, so both must come from here to add up alike.
struct BillVat {
    double vat = 0.0;
    double gross = 0.0;
};

inline BillVat billVatOf(const BillModel &bill) {
    BillVat out;
    for (const BillItemModel &line : bill.items) {
        const double lineVat = line.unitTax * line.quantity;
        out.vat += lineVat;
        out.gross += line.totalAfterDiscount() + lineVat;
    }
    return out;
}

} // namespace tillora

/*
 * Classifies a bill as paid, partial or unpaid by comparing cent-rounded amounts. Also gives the
 * label shown for each status.
 */
#include "models/payment_status.h"

#include "utils/number_text.h"

namespace tillora {

PaymentStatus paymentStatusOf(double paidAmount, double total) {
    const double paid = roundToFixed(paidAmount, 2);
    // A zero total with nothing paid counts as paid, since 0 >= 0; overpayment also counts as
    // paid.
    if (paid >= roundToFixed(total, 2)) return PaymentStatus::paid;
    if (paid > 0) return PaymentStatus::partial;
    return PaymentStatus::unpaid;
}

PaymentStatus paymentStatusOf(const BillModel &bill) {
    return paymentStatusOf(bill.paidAmount, bill.subtotal() + bill.totalTax() - bill.totalDiscount());
}

QString paymentStatusText(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::paid: return QStringLiteral("Paid");
    case PaymentStatus::partial: return QStringLiteral("Partial");
    case PaymentStatus::unpaid: return QStringLiteral("Unpaid");
    }
    // Reached only for a value outside the three enumerators, which gets empty text.
    return {};
}

} // namespace tillora

#pragma once

#include <QString>

#include "models/bill_model.h"

namespace tillora {

enum class PaymentStatus { paid, partial, unpaid };

// A bill's payment status, the paid amount against subtotal + tax - discount, both taken to the cent:
// a bill that stores its order's total may differ from the recomputed total in the last bits and
// must not show "Partial" when it was paid in full.
PaymentStatus paymentStatusOf(const BillModel &bill);
PaymentStatus paymentStatusOf(double paidAmount, double total);

// "Paid", "Partial", "Unpaid".
QString paymentStatusText(PaymentStatus status);

} // namespace tillora

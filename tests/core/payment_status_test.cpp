#include <gtest/gtest.h>

#include "models/payment_status.h"
#include "sales_fixtures.h"

using namespace tillora;

namespace {

// A bill of three lines at 0.1: its recomputed total is 0.30000000000000004, while the order it
// came from stored 0.3 as the amount paid.
BillModel deliveryBillPaidInFull() {
    BillModel bill = test::billAt(test::at(2025, 3, 7), 0.1);
    bill.items = {test::receiptLine("Tea", 0.1, 0, 1), test::receiptLine("Tea", 0.1, 0, 1), test::receiptLine("Tea", 0.1, 0, 1)};
    bill.deliveryType = DeliveryType::delivery;
    bill.paidAmount = 0.3;
    return bill;
}

} // namespace

TEST(PaymentStatus, PaidAmountAgainstTheTotalAtTheCent) {
    BillModel bill = test::billAt(test::at(2025, 3, 7), 0);
    bill.items = {test::receiptLine("Cake", 20, 1.0, 2, 2)}; // 40 + 2 tax - 2 line discount
    bill.discountOverall = 5;                                // total 35
    const double total = bill.subtotal() + bill.totalTax() - bill.totalDiscount();
    ASSERT_DOUBLE_EQ(total, 35.0);
    const struct {
        const char *name;
        double paid;
        const char *status;
    } cases[] = {
        {"nothing paid", 0.0, "Unpaid"},
        {"a cent short", total - 0.01, "Partial"},
        {"half", total / 2, "Partial"},
        {"exactly the total", total, "Paid"},
        {"more than the total", total + 5, "Paid"},
        {"less than half a cent short", total - 0.004, "Paid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bill.paidAmount = c.paid;
        EXPECT_EQ(paymentStatusText(paymentStatusOf(bill)), c.status);
    }
}

TEST(PaymentStatus, ADeliveryBillWhoseStoredTotalDiffersInTheLastBitIsPaid) {
    const BillModel bill = deliveryBillPaidInFull();
    const double recomputed = bill.subtotal() + bill.totalTax() - bill.totalDiscount();
    ASSERT_GT(recomputed, bill.paidAmount); // the fault a plain comparison would show as "Partial"
    EXPECT_EQ(paymentStatusOf(bill), PaymentStatus::paid);
}

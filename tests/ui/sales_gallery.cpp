// Grabs the Sales and Reports tabs over a month of demo sales to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='SalesGallery*'
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "screens/reports/sales_reports.h"
#include "screens/sales/sales_index.h"
#include "gallery_support.h"
#include "sales_test_support.h"

using namespace tillora;
using test::at;

// Seeds a shared set of demo sales across two months, half in the bills box and half in the
// archive, for the screenshot tests below.
class SalesGallery : public test::GalleryTest {
protected:
    // Four to seven sales a day from the 1st of last month to today, last month already archived.
    void seed() {
        // The single cashier that every seeded bill points to through cashierId "c1".
        wait(DB::staffs().put("c1", kevra::Map{{Value("id"), Value("c1")}, {Value("username"), Value("Bruno Keller")},
                                               {Value("pin"), Value("1")}, {Value("role"), Value("cashier")}}));
        // The empty entries leave some bills with an empty customer name.
        const char *customers[] = {"Amira Haddad", "", "Chen Wei", "Dalia Noor", "", "Emil Roth", "Farah Said"};
        const char *products[] = {"Flat White", "Croissant", "Iced Latte", "Banana Bread", "Espresso", "Club Sandwich"};
        const double prices[] = {14, 9.5, 16, 12.25, 8, 27.5};
        std::vector<BillModel> current, archived;
        int n = 0;
        for (QDate day(2025, 2, 1); day <= QDate(2025, 3, 20); day = day.addDays(1)) {
            // Yields four to seven bills a day. For example, a day 20 in month 3 gives 4 + (140 +
            // 3) % 4 = 4 + 3 = 7.
            const int count = 4 + (day.day() * 7 + day.month()) % 4;
            for (int i = 0; i < count; ++i, ++n) {
                // Bills run two hours apart from 08:00, and the minute comes from the running
                // count n.
                const QDateTime created(day, QTime(8 + i * 2, (n * 13) % 60));
                // Drops any bill later than the pinned "now", which the tests set with
                // Clock::setFixed.
                if (created > at(2025, 3, 20, 15)) continue;
                BillModel b = test::billAt(created, 0);
                // The number comes from the running count n, so it is unique across both months.
                b.billNo = QString::number(1000010000 + n);
                b.items.clear();
                // Each bill gets one to three lines, chosen by n % 3.
                for (int k = 0; k <= n % 3; ++k)
                    b.items.push_back(test::receiptLine(products[(n + k) % 6], prices[(n + k) % 6], prices[(n + k) % 6] * 0.05, 1 + (n + k) % 2));
                b.customerName = QString(customers[n % 7]);
                b.paymentMethod = kPaymentMethods[size_t(n % 4)];
                b.deliveryType = kDeliveryTypes[size_t(n % 3)];
                b.cashierId = QString("c1");
                b.discountOverall = n % 5 == 0 ? 2 : 0;
                const double total = b.subtotal() + b.totalTax() - b.totalDiscount();
                // Every eleventh bill is unpaid and otherwise every thirteenth is half paid. A
                // multiple of both, such as 143, hits the first test and is unpaid.
                b.paidAmount = n % 11 == 0 ? 0 : n % 13 == 0 ? total / 2 : total;
                (day.month() == 3 ? current : archived).push_back(b);
            }
        }
        kevra::Map bills;
        for (const BillModel &b : current) bills.append(Value(b.id), Value(b.toMap()));
        wait(DB::bills().putAll(bills));
        test::archive(archived);
    }
};

// Captures both tabs empty first, before seed runs, and then again over the seeded data.
TEST_F(SalesGallery, DISABLED_Grab) {
    Clock::setFixed(at(2025, 3, 20, 15));
    navigator->replaceAll(new SalesIndex);
    shot("sales_tab_empty");
    auto *empty = new SalesReports;
    navigator->replaceAll(empty);
    // Polls for up to 300 × 10 ms before the shot, whether or not the page became ready.
    for (int i = 0; i < 300 && !empty->isReady(); ++i) QTest::qWait(10);
    shot("reports_tab_empty");

    seed();
    auto *sales = new SalesIndex;
    navigator->replaceAll(sales);
    for (int i = 0; i < 300 && sales->isLoading(); ++i) QTest::qWait(10);
    shot("sales_tab");
    QTest::mouseClick(sales->table()->viewport(), Qt::LeftButton, {}, *sales->detailsPoint(1));
    shot("sale_detail");
    // Dismisses the detail dialog so that it does not cover the reports shot.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    auto *reports = new SalesReports;
    navigator->replaceAll(reports);
    for (int i = 0; i < 300 && !reports->isReady(); ++i) QTest::qWait(10);
    shot("reports_tab");
    if (auto *scroll = reports->findChild<QScrollArea *>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shot("reports_tab_scrolled");
}

TEST_F(SalesGallery, DISABLED_UnreadableCashier) {
    Clock::setFixed(at(2025, 3, 20, 15));
    seed();
    // Replaces the cashier record with a plain string, so the detail must draw a cashier it cannot
    // read.
    wait(DB::staffs().put("c1", Value("not a staff member")));
    auto *sales = new SalesIndex;
    navigator->replaceAll(sales);
    settle();
    QTest::mouseClick(sales->table()->viewport(), Qt::LeftButton, {}, *sales->detailsPoint(1));
    shot("sale_detail_unreadable_cashier");
}

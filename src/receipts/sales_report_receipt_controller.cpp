/*
 * Builds the daily sales report as ESC/POS bytes in one synchronous pass. It first totals the
 * given bills and groups each bill's total by payment method and by delivery type. It then lays
 * out the store header, the date, the working hours and the print time, followed by the totals and
 * both groupings as two-column rows, and ends with a feed and a cut. The result comes back as an
 * already-finished future. Any exception from the config reads or the builder becomes a failed
 * future instead.
 */
#include "receipts/sales_report_receipt_controller.h"

#include <exception>
#include <utility>

#include "configs/main_db.h"
#include "kevra/future.h"
#include "receipts/escpos_builder.h"
#include "receipts/receipt_configs.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_sections.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Concatenates a section's bytes onto the report in print order.
void append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

// Sums by key, the keys in the order they first occur.
template <typename Key>
void addTo(std::vector<std::pair<Key, double>> &sums, Key key, double amount) {
    // A linear scan, which keeps the first-seen order: adding cash 10, card 5 and cash 3 gives
    // [(cash, 13), (card, 5)].
    for (auto &[k, sum] : sums)
        if (k == key) {
            sum += amount;
            return;
        }
    sums.emplace_back(key, amount);
}

QString orderTypeName(DeliveryType type) {
    // In-shop orders print as "DINE-IN"; every other type prints its value name upper-cased.
    return type == DeliveryType::inShop ? QStringLiteral("DINE-IN") : valueName(type).toUpper();
}

} // namespace

QFuture<Bytes> SalesReportReceiptController::generateSalesReport(const std::vector<BillModel> &bills,
                                                                 const QString &closingTime, const QDateTime &date,
                                                                 const QString &openingTime) {
    try {
        const QString storeName = StoreConfigs::storeName();
        const QString address = StoreConfigs::storeAddress();
        const QString address2 = StoreConfigs::address2();
        const QString currency = MainDB::currency();
        // The paper size is read once here, and every row below is laid out for it.
        EscPosBuilder b(ReceiptConfigs::getPaperSize());

        double totalSales = 0, totalDiscount = 0, totalTax = 0;
        std::vector<std::pair<PaymentMethod, double>> byMethod;
        std::vector<std::pair<DeliveryType, double>> byType;
        for (const BillModel &bill : bills) {
            const double billTax = bill.totalTax();
            const double billDiscount = bill.totalDiscount();
            // A bill counts as subtotal plus tax minus discount: 100 + 5 - 10 = 95. That 95 goes
            // into total sales and into both groupings.
            const double billTotal = bill.subtotal() + billTax - billDiscount;
            totalSales += billTotal;
            totalDiscount += billDiscount;
            totalTax += billTax;
            addTo(byMethod, bill.paymentMethod, billTotal);
            addTo(byType, bill.deliveryType, billTotal);
        }

        // Two decimals, a space, then the currency code: 95.5 becomes "95.50" followed by the
        // code.
        const auto money = [&](double v) { return toFixed(v, 2) + QLatin1Char(' ') + currency; };
        PrintStyle right;
        right.align = PrintAlign::right;
        PrintStyle rightBold = right;
        rightBold.bold = true;
        const auto figure = [&](const QString &label, const QString &value, const PrintStyle &style) {
            // Two columns of six units each, with the label on the left and the value in the given
            // style. Rows whose text Latin-1 cannot carry print as a picture, and after that the
            // builder's style is forgotten.
            return sections::textRowOrImage(b, {PrintColumn(6, label), PrintColumn(6, value, style)});
        };

        Bytes out;
        append(out, centerText(b, storeName, {.bold = true, .height = 2, .width = 2}));
        if (!address.isEmpty()) append(out, centerText(b, address, {.bold = true}));
        if (!address2.isEmpty()) append(out, centerText(b, address2));
        append(out, b.blankLines(1));
        append(out, centerText(b, QStringLiteral("DAILY SALES REPORT"), {.bold = true, .underline = true}));
        append(out, b.blankLines(1));
        append(out, centerText(b, formatPattern(date, QStringLiteral("dd MMM yyyy"))));
        append(out, centerText(b, QStringLiteral("Working Hours: ") + openingTime + QStringLiteral(" - ") + closingTime,
                               {.bold = true}));
        append(out, centerText(b, QStringLiteral("Printed: ") + formatPattern(Clock::now(), QStringLiteral("hh:mm a"))));
        append(out, b.rule());
        append(out, figure(QStringLiteral("Total Bills:"), QString::number(bills.size()), rightBold));
        append(out, figure(QStringLiteral("Total Sales:"), money(totalSales), rightBold));
        append(out, figure(QStringLiteral("Total Discount:"), money(totalDiscount), right));
        append(out, figure(QStringLiteral("Total Tax:"), money(totalTax), right));
        append(out, b.rule());
        append(out, centerText(b, QStringLiteral("PAYMENT METHODS"), {.bold = true}));
        for (const auto &[method, sum] : byMethod) append(out, figure(valueName(method).toUpper(), money(sum), right));
        // With no bills the method list is empty and this notice prints instead. The order-type
        // list has no such line and stays blank.
        if (byMethod.empty()) append(out, centerText(b, QStringLiteral("No sales recorded.")));
        append(out, b.rule());
        append(out, centerText(b, QStringLiteral("ORDER TYPES"), {.bold = true}));
        for (const auto &[type, sum] : byType) append(out, figure(orderTypeName(type), money(sum), right));
        append(out, b.rule());
        append(out, b.feed(1));
        append(out, centerText(b, vendorAddressLine()));
        append(out, b.feed(3));
        // The cut comes after three fed lines, so the vendor line clears the cutter.
        append(out, b.cut());
        return kevra::readyFuture(std::move(out));
    } catch (...) {
        // The original exception is kept, so whoever reads the future sees the real cause.
        return kevra::failedFuture<Bytes>(std::current_exception());
    }
}

} // namespace tillora

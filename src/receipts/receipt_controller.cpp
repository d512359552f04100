/*
 * Assembles the bytes of a sale receipt: header sections, the order heading, date and invoice
 * rows, item lines, totals, cashier and payment lines, an optional Code 39 barcode, the footer, a
 * feed, an optional drawer pulse and the cut. Settings are read once at the start. A single
 * EscPosBuilder for the stored paper width passes through every helper in byte order so that its
 * tracked style stays true. Any failure is caught and returned as a failed future; success returns
 * a future that is already finished.
 */
#include "receipts/receipt_controller.h"

#include <exception>

#include "configs/main_db.h"
#include "kevra/future.h"
#include "receipts/receipt_build_config.h"
#include "receipts/escpos_builder.h"
#include "receipts/receipt_configs.h"
#include "receipts/receipt_sections.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/formatting.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

void append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

PrintStyle aligned(PrintAlign align) {
    PrintStyle style;
    style.align = align;
    return style;
}

QString orderHeading(OrderType type) {
    switch (type) {
    case OrderType::takeaway: return QStringLiteral("TAKE WAY");
    case OrderType::delivery: return QStringLiteral("DELIVERY");
    case OrderType::dineIn: break;
    }
    return QStringLiteral("DINE-IN");
}

QString amountText(double value) { return formatNumberToFixed(value).toString(); }

// An absent text and an empty one both count as missing, so neither prints a labelled line.
bool present(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace

QString vendorAddressLine() { return QString::fromUtf8(buildconfig::vendorAddress); }

// One empty twelfth on the left, then the text across the other eleven, always centre aligned.
Bytes centerText(EscPosBuilder &builder, const QString &text, const CenterTextStyle &style) {
    PrintStyle textStyle = aligned(PrintAlign::center);
    textStyle.bold = style.bold;
    textStyle.underline = style.underline;
    textStyle.height = style.height;
    textStyle.width = style.width;
    return sections::textRowOrImage(builder, {PrintColumn(1), PrintColumn(11, text, textStyle)});
}

// Columns of 7, 2, 1 and 2 twelfths make the 12 that row requires. Price and total both include
// tax: the total is the discounted amount plus unit tax times quantity.
Bytes singleRowItem(EscPosBuilder &builder, const BillItemModel &item) {
    Bytes out = sections::textRowOrImage(
        builder, {
                     PrintColumn(7, item.name),
                     PrintColumn(2, amountText(item.price + item.unitTax)),
                     PrintColumn(1, amountText(item.quantity)),
                     PrintColumn(2, amountText(item.totalAfterDiscount() + item.unitTax * item.quantity),
                                 aligned(PrintAlign::right)),
                 });
    // Each option gets its own line; a price of zero or less shows only the label, as in "  (No
    // onion)".
    for (const auto &[label, price] : item.kotOptions) {
        QString line = QStringLiteral("  (") + label;
        if (price > 0) line += QStringLiteral(" +") + toFixed(price, 2);
        line += QLatin1Char(')');
        append(out, sections::textLineOrImage(builder, line));
    }
    return out;
}

QFuture<Bytes> ReceiptController::generateReceiptBytes(const std::optional<QString> &cashier,
                                                       const std::optional<QString> &customerName,
                                                       const std::optional<QString> &deliveryBy,
                                                       const std::vector<BillItemModel> &items, OrderType orderType,
                                                       double subtotal, double netTotal, double tax,
                                                       const QString &billNo, const ReceiptOptions &options) {
    // The settings are read inside the try, so a failure there also comes back as a failed future.
    try {
        const QString currency = MainDB::currency();
        const double taxRate = TaxConfigs::defaultTaxRate();
        const QString taxLabel = TaxConfigs::taxLabel();
        const std::optional<int64_t> terminal = settings::optInt("licenseId");
        const bool barcode = MainDB::printBarcode();
        const std::optional<QString> footer = InvoiceConfigs::invoiceFooterText();
        const bool showPaymentMethod = InvoiceConfigs::showPaymentMethod();
        // The builder and the sections both take this width, so they agree on the line length.
        const PaperSize paper = ReceiptConfigs::getPaperSize();

        EscPosBuilder b(paper);
        const PrintStyle left = aligned(PrintAlign::left);
        const PrintStyle right = aligned(PrintAlign::right);
        Bytes out;

        sections::appendSection(out, b, sections::shopDetail(paper));
        sections::appendSection(out, b, sections::taxDetails(paper));
        // A duplicate gets a bold, underlined tag above the order heading.
        if (options.duplicate) {
            append(out, b.blankLines(1));
            append(out, centerText(b, QStringLiteral("[DUPLICATE]"), {.bold = true, .underline = true}));
        }
        append(out, b.blankLines(1));
        append(out, centerText(b, orderHeading(orderType), {.bold = true, .underline = true}));
        append(out, b.blankLines(1));

        // The moment of printing, also on a reprint.
        const QDateTime now = Clock::now();
        // Date and time rows of six twelfths each, with the time right aligned.
        append(out, sections::textRowOrImage(
                        b, {PrintColumn(6, QStringLiteral("Date: ") + formatPattern(now, QStringLiteral("dd-MM-yyyy"))),
                            PrintColumn(6, QStringLiteral("Time: ") + formatPattern(now, QStringLiteral("hh:mm a")),
                                        right)}));
        // Without a stored licenseId the text is "POS ID: P00" alone; id 7 gives "POS ID: P007".
        const QString pos = QStringLiteral("POS ID: P00") + (terminal ? QString::number(*terminal) : QString());
        append(out, sections::textRowOrImage(
                        b, {PrintColumn(6, QStringLiteral("INV#: ") + billNo), PrintColumn(6, pos, right)}));
        if (present(customerName))
            append(out, sections::textLineOrImage(b, QStringLiteral("Customer: ") + *customerName, left));

        append(out, b.rule());
        sections::appendSection(out, b, sections::rowTitles(paper));
        append(out, b.rule());
        for (const BillItemModel &item : items) append(out, singleRowItem(b, item));
        append(out, b.rule());
        sections::appendSection(out, b,
                                sections::billCalculation(paper, currency, toFixed(subtotal, 2), toFixed(taxRate, 2),
                                                          taxLabel, toFixed(netTotal, 2), toFixed(tax, 2),
                                                          options.discount));
        append(out, b.rule());
        append(out, b.blankLines(1));

        // A missing cashier prints as N/A.
        append(out, sections::textLineOrImage(b, QStringLiteral("Cashier: ") + cashier.value_or(QStringLiteral("N/A")),
                                              left));
        // The driver line appears only on delivery orders with a non-empty name.
        if (orderType == OrderType::delivery && present(deliveryBy))
            append(out, sections::textLineOrImage(b, QStringLiteral("Delivery By: ") + *deliveryBy, left));
        if (showPaymentMethod)
            append(out, sections::textLineOrImage(
                            b, QStringLiteral("Payment Method: ") + options.paymentMethod.value_or(QStringLiteral("N/A")),
                            left));
        append(out, b.blankLines(2));

        if (barcode) {
            // Every "INV-" is removed and each remaining character becomes one barcode entry; a
            // character outside the Code 39 set makes code39 throw, which fails the whole receipt.
            const QString code = QString(billNo).remove(QStringLiteral("INV-"));
            QStringList chars;
            for (const QChar ch : code) chars.append(QString(ch));
            append(out, b.code39(chars));
        }
        if (present(footer)) append(out, centerText(b, *footer));
        append(out, centerText(b, vendorAddressLine()));
        append(out, b.feed(3));
        // The drawer pulse comes after the feed and before the cut.
        if (options.openDrawer) append(out, b.drawerPulse());
        append(out, b.cut());
        return kevra::readyFuture(std::move(out));
    } catch (...) {
        // The caught exception is stored whole, so callers get the same EscPosError, EncodingError
        // or settings error.
        return kevra::failedFuture<Bytes>(std::current_exception());
    }
}

} // namespace tillora

/*
 * Builds the Bill Details overlay for one bill and the reprint of its receipt. staffOfBill
 * resolves the cashier and delivery person through AppUserDB and keeps only the first read error.
 * showSaleDetail looks the staff up once and uses the same names for its info rows and for
 * reprintBill, so the dialog and the reprinted receipt agree. The row builders in the anonymous
 * namespace create widgets parented to the dialog body, which the OverlayDialog takes over before
 * it opens.
 */
#include "screens/sales/sale_detail.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/printing.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "db/app_user_db.h"
#include "models/payment_status.h"
#include "screens/sales/bill_data_source.h"
#include "screens/sales/sales_icons.h"
#include "utils/formatting.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Amounts use the same formatNumberToFixed text as the table's total column.
QString amountText(double v) { return formatNumberToFixed(v).toString(); }

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    theme::setLook(line, theme::Look::divider);
    return line;
}

// An icon, a grey caption and the value, on one line.
QWidget *infoRow(const QIcon &icon, const QString &caption, const QString &value, const QString &name, QWidget *parent) {
    // The value label alone takes the spare width (stretch 1), so the icon and caption keep their
    // size.
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    auto *glyph = new QLabel(row);
    glyph->setPixmap(icon.pixmap(18, 18));
    layout->addWidget(glyph);
    layout->addWidget(text(caption, {.color = theme::textGrey(), .size = theme::textBody}, row));
    QLabel *v = text(value, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textBody}, row);
    v->setObjectName(QStringLiteral("value"));
    layout->addWidget(v, 1);
    return row;
}

// A caption on the left and an amount in the Currency control on the right.
QWidget *amountRow(const QString &caption, double amount, bool large, const QString &name, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // Large rows use 18 px, with weight 700 for both caption and amount; the others use 14 px,
    // weight 400 for the caption and 500 for the amount.
    const double size = large ? 18 : 14;
    layout->addWidget(text(caption, {.color = theme::textDark(), .fontWeight = large ? 700 : 400, .size = size}, row), 1);
    layout->addWidget(new Currency(amountText(amount), theme::textDark(), size, size - 1, large ? 700 : 500, row));
    return row;
}

QWidget *lineRow(const BillItemModel &line, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("billLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(line.name, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textBody}, row));
    // The grey second line reads "quantity x unit price".
    QLabel *qty = text(plainNumberText(line.quantity) + QStringLiteral(" x ") + amountText(line.price),
                       {.color = theme::textGrey(), .size = theme::textCaption}, row);
    qty->setObjectName(QStringLiteral("lineQuantity"));
    texts->addWidget(qty);
    layout->addLayout(texts, 1);
    // The line's amount is its total after discount plus the per-unit tax times the quantity.
    layout->addWidget(new Currency(amountText(line.totalAfterDiscount() + line.unitTax * line.quantity),
                                   theme::textDark(), theme::textBody, theme::textCaption, 600, row));
    return row;
}

} // namespace

SaleStaff staffOfBill(const BillModel &bill) {
    SaleStaff staff;
    // A failed read records only the first error and yields no name. A user who is not found
    // yields no name without a failure. A found user yields its username.
    const auto nameOf = [&staff](const std::optional<QString> &id) -> std::optional<QString> {
        ReadResult<std::optional<AppUser>> read = AppUserDB::find(id);
        if (!read.ok()) {
            if (!staff.failure) staff.failure = read.error;
            return std::nullopt;
        }
        return *read.value ? std::optional<QString>((*read.value)->username) : std::nullopt;
    };
    staff.cashier = nameOf(bill.cashierId);
    // A bill with no delivery person is looked up with an empty id.
    staff.deliveryBy = nameOf(bill.deliveryPersonId.value_or(QString()));
    return staff;
}

QFuture<void> reprintBill(const BillModel &bill, const SaleStaff &staff) {
    // An unreadable staff record fails the receipt with its reason rather than printing "N/A".
    return printOnDefaultPrinter(attempt([bill, staff] {
                                     ReceiptRequest request = receiptOfBill(bill, true);
                                     request.cashierName = staff.cashier;
                                     request.deliveryBy = staff.deliveryBy;
                                     return receiptBytes(request);
                                 }),
                                 MissingPrinterNotice::notFound);
}

OverlayDialog *showSaleDetail(const BillModel &bill) {
    // The staff is read once, on the calling thread, before any widget is built.
    const SaleStaff staff = staffOfBill(bill);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("saleDetail"));
    body->setFixedWidth(448);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(4);
    column->addWidget(title(QStringLiteral("Bill Details"), {.color = theme::brand(), .size = theme::textDisplay}, body));
    column->addWidget(br(10, body));

    const QColor iconColour = theme::brand();
    column->addWidget(infoRow(sales_icons::receipt(iconColour), QStringLiteral("Invoice No: "), bill.billNo,
                              QStringLiteral("invoiceRow"), body));
    column->addWidget(infoRow(icons::person(iconColour), QStringLiteral("Customer: "),
                              customerOf(bill).value_or(QStringLiteral("Unknown")), QStringLiteral("customerRow"), body));
    // The cashier and delivery rows appear only for a name that was found; the failure line below
    // explains any name left out because of a read error.
    if (staff.cashier)
        column->addWidget(infoRow(sales_icons::badge(iconColour), QStringLiteral("Cashier: "), *staff.cashier,
                                  QStringLiteral("cashierRow"), body));
    if (staff.deliveryBy)
        column->addWidget(infoRow(icons::delivery(iconColour), QStringLiteral("Delivery By: "), *staff.deliveryBy,
                                  QStringLiteral("deliveryRow"), body));
    if (staff.failure) {
        QLabel *failure = text(readFailureText(QStringLiteral("the staff"), *staff.failure),
                               {.color = theme::failure(), .size = theme::textCaption}, body);
        failure->setObjectName(QStringLiteral("staffFailure"));
        failure->setWordWrap(true);
        column->addWidget(failure);
    }
    // Pay method and pay status share one line, with equal stretch.
    auto *payRow = new QHBoxLayout;
    payRow->setSpacing(8);
    payRow->addWidget(infoRow(paymentMethodIcon(bill.paymentMethod, iconColour), QStringLiteral("Pay Method: "),
                              paymentMethodLabel(bill.paymentMethod), QStringLiteral("methodRow"), body), 1);
    payRow->addWidget(infoRow(sales_icons::payments(iconColour), QStringLiteral("Pay Status: "),
                              paymentStatusText(paymentStatusOf(bill)), QStringLiteral("statusRow"), body), 1);
    column->addLayout(payRow);

    column->addWidget(br(6, body));
    column->addWidget(divider(body));
    // The items sit in a fixed 280 px scroll area, so a long bill does not grow the dialog. The
    // trailing stretch keeps a short list at the top.
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("billLines"));
    scroll->setFixedHeight(280);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lines = new QWidget;
    auto *lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 4, 0, 4);
    lineColumn->setSpacing(0);
    for (const BillItemModel &line : bill.items) lineColumn->addWidget(lineRow(line, lines));
    lineColumn->addStretch(1);
    scroll->setWidget(lines);
    column->addWidget(scroll);
    column->addWidget(divider(body));
    column->addWidget(br(4, body));

    // Grand total = subtotal + tax - discount; for example 100 + 5 - 10 = 95. The tax and discount
    // rows are shown only when their amount is positive.
    const double subtotal = bill.subtotal(), tax = bill.totalTax(), discount = bill.totalDiscount();
    column->addWidget(amountRow(QStringLiteral("Subtotal"), subtotal, false, QStringLiteral("subtotalRow"), body));
    if (tax > 0) column->addWidget(amountRow(QStringLiteral("Tax"), tax, false, QStringLiteral("taxRow"), body));
    if (discount > 0)
        column->addWidget(amountRow(QStringLiteral("Discount"), discount, false, QStringLiteral("discountRow"), body));
    column->addWidget(amountRow(QStringLiteral("Grand Total"), subtotal + tax - discount, true,
                                QStringLiteral("grandTotalRow"), body));
    column->addWidget(br(12, body));

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *close = textButton(QStringLiteral("Close"), theme::textDark(), body);
    close->setObjectName(QStringLiteral("closeButton"));
    actions->addWidget(close);
    actions->addWidget(brw(10, body));
    auto *dialog = new OverlayDialog(body, true);
    // The guard becomes null if the dialog is destroyed, so the Reprint handler never accepts a
    // deleted dialog.
    QPointer<OverlayDialog> guard(dialog);
    QPushButton *reprint = primaryButton(sales_icons::printer(theme::onFill()), QStringLiteral("Reprint"), [guard, bill, staff] {
        // The notice first: a missing printer's message queues after it.
        showNotice(QStringLiteral("Printing Receipt..."));
        // The print future is not waited on: printing runs on its own and the dialog closes at
        // once.
        reprintBill(bill, staff);
        if (guard) guard->accept();
    });
    reprint->setObjectName(QStringLiteral("reprintButton"));
    actions->addWidget(reprint);
    column->addLayout(actions);
    // Close rejects the dialog, while Reprint accepts it.
    QObject::connect(close, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    // open does not block, so the function returns while the dialog is still showing.
    dialog->open();
    return dialog;
}

} // namespace tillora

#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "models/bill_item_model.h"
#include "models/table_order.h"
#include "receipts/print_style.h"

namespace tillora {

class EscPosBuilder;

struct ReceiptOptions {
    double discount = 0.0;
    bool duplicate = false;
    bool openDrawer = false;
    std::optional<QString> paymentMethod; // stored name: "cash", "card", "online", "other"
};

// The customer receipt of one sale or saved order.
class ReceiptController {
public:
    QFuture<Bytes> generateReceiptBytes(const std::optional<QString> &cashier,
                                        const std::optional<QString> &customerName,
                                        const std::optional<QString> &deliveryBy,
                                        const std::vector<BillItemModel> &items, OrderType orderType,
                                        double subtotal, double netTotal, double tax, const QString &billNo,
                                        const ReceiptOptions &options = {});
};

// The item row of a line and one text line per kitchen-order option.
Bytes singleRowItem(EscPosBuilder &builder, const BillItemModel &item);

struct CenterTextStyle {
    bool bold = false;
    int height = 1;
    bool underline = false;
    int width = 1;
};
// One centred row (an empty twelfth, then the text over eleven).
Bytes centerText(EscPosBuilder &builder, const QString &text, const CenterTextStyle &style = {});

// The vendor line that ends every receipt; a build setting.
QString vendorAddressLine();

} // namespace tillora

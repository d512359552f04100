#pragma once

#include <vector>

#include <QDateTime>
#include <QFuture>
#include <QString>

#include "models/bill_model.h"
#include "receipts/print_style.h"

namespace tillora {

// The day's summary printed on the receipt printer: text only.
class SalesReportReceiptController {
public:
    QFuture<Bytes> generateSalesReport(const std::vector<BillModel> &bills, const QString &closingTime,
                                       const QDateTime &date, const QString &openingTime);
};

} // namespace tillora

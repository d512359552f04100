#pragma once

// Bills and message capture shared by the sales history and sales overview tests.

#include <QFrame>
#include <QStringList>

#include "../core/sales_fixtures.h"
#include "components/common/snack_messenger.h"
#include "db/sales_archiver.h"
#include "ui_test_support.h"

namespace tillora::test {

struct ShownMessage {
    QString text;
    QString style; // the pill's style sheet, which carries its colour
};

// Every message the window shows while the recorder lives.
class MessageRecorder {
public:
    explicit MessageRecorder(QWidget *window) {
        SnackMessenger *messenger = SnackMessenger::of(window);
        QObject::connect(messenger, &SnackMessenger::shown, &context_, [this, messenger](const QString &message) {
            QFrame *pill = messenger->currentPill();
            shown.push_back({message, pill ? pill->styleSheet() : QString()});
        });
    }
    QStringList texts() const {
        QStringList out;
        for (const ShownMessage &m : shown) out << m.text;
        return out;
    }
    std::vector<ShownMessage> shown;

private:
    QObject context_;
};

// A bill created at the moment with one line of `price` x `quantity` and the given figures.
inline BillModel saleAt(const QDateTime &created, const QString &billNo, double price, double quantity = 1,
                        double unitTax = 0, double discountOverall = 0) {
    BillModel bill = billAt(created, 0);
    bill.billNo = billNo;
    bill.items = {receiptLine(QStringLiteral("Latte"), price, unitTax, quantity)};
    bill.discountOverall = discountOverall;
    bill.paidAmount = bill.subtotal() + bill.totalTax() - bill.totalDiscount();
    bill.tenderAmount = bill.paidAmount;
    return bill;
}

// Stores the bills in the archive box and closes it again.
inline void archive(const std::vector<BillModel> &bills) {
    kevra::BoxPtr box = kevra::await(SalesArchiver::acquireArchive());
    kevra::Map entries;
    for (const BillModel &b : bills) entries.append(Value(b.id), Value(b.toMap()));
    kevra::await(box->putAll(entries));
    kevra::await(SalesArchiver::releaseArchive());
}

} // namespace tillora::test

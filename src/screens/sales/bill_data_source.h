#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "db/archived_figures.h"
#include "kevra/box/box.h"
#include "kevra/value.h"
#include "models/bill_enums.h"
#include "models/bill_model.h"

namespace tillora {

// The payment method as the sales screens name and draw it: "Cash", "Card", "Online", "Unknown".
QString paymentMethodLabel(PaymentMethod method);
QIcon paymentMethodIcon(PaymentMethod method, const QColor &color);
QIcon deliveryTypeIcon(DeliveryType type, const QColor &color);

// A bill's customer as listed, "Unknown" when it has none (an empty name counts as none).
std::optional<QString> customerOf(const BillModel &bill);

// One row of the bills table: a cell per column, in column order but the actions.
struct BillRow {
    QString billNo;
    QString customer;        // "Unknown" when the bill has none
    bool customerKnown = true;
    PaymentMethod method = PaymentMethod::cash;
    QString methodLabel;
    DeliveryType deliveryType = DeliveryType::inShop;
    QString deliveryLabel;
    QString total;           // formatNumberToFixed of the bill total
    QString status;          // "Paid", "Partial", "Unpaid"
    QString createdAt;       // formatDateTime
};

// The bills of the table, as given: decoded ones, or stored values decoded when a row is first
// shown (a busy month lists ten thousand bills, of which a page shows fifty).
class BillDataSource {
public:
    enum Column { billNo, customer, paymentMethod, deliveryType, total, paymentStatus, createdAt, actions, columnCount };

    explicit BillDataSource(std::vector<BillModel> bills = {});
    // Stored bill values, in the order to list them; each is read as BillDB::readBill reads it.
    static BillDataSource ofStored(std::vector<kevra::Value> stored);
    static BillDataSource ofStored(StoredBills stored);
    // The values taken of a box, listed in `order` (indexes into them): a row is decoded when first
    // shown, so a month of a hundred thousand bills is never decoded whole.
    static BillDataSource ofTaken(std::shared_ptr<const kevra::DetachedValues> taken, std::vector<size_t> order);

    static QStringList columnHeadings();

    int rowCount() const { return int(bills_->size()); }
    // None at or beyond the row count. A stored bill that cannot be read fails (RecordError,
    // FormatError) when its row is first asked for.
    std::optional<BillRow> getRow(int index) const;
    const BillModel &bill(int index) const;
    // Reads the rows [from, to) now, so that a failure shows before they are drawn.
    void decodeRows(int from, int to) const;

private:
    StoredBills stored_;
    // Row -> index into stored_; none: the rows in stored_'s order.
    std::shared_ptr<const std::vector<size_t>> order_;
    // Shared by copies of the source. A slot per row, filled when the row is first read: a month of
    // a hundred thousand bills then costs a pointer each until shown, not a bill's size.
    std::shared_ptr<std::vector<std::unique_ptr<BillModel>>> bills_;
};

// One page of a BillDataSource for a QTableView: rows [page * rowsPerPage, ...) of the source.
class BillPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 50;
    // The total's text; the view shows it in the Currency control, so it has no display text.
    static constexpr int kTotalRole = Qt::UserRole + 1;

    explicit BillPageModel(QObject *parent = nullptr);

    void setSource(BillDataSource source); // back to the first page
    const BillDataSource &source() const { return source_; }

    int page() const { return page_; }
    int pageCount() const; // at least 1
    void setPage(int page); // held to [0, pageCount)
    // The source row of a row of this page.
    int sourceRow(int pageRow) const { return page_ * kRowsPerPage + pageRow; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    BillDataSource source_;
    int page_ = 0;
};

} // namespace tillora

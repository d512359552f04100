/*
 * Turns bills into table rows for the sales list. BillDataSource holds one slot per row, either
 * filled from ready bills or left empty and decoded from stored values on first access. The slots
 * sit behind a shared pointer, so copies of a source share one cache. An optional order maps row
 * numbers to stored positions. BillPageModel shows one page of the source at a time as a read-only
 * table, with labels, icons and styling picked per column and role.
 */
#include "screens/sales/bill_data_source.h"

#include <algorithm>
#include <array>

#include <QFont>

#include "components/common/icons.h"
#include "components/common/theme.h"
#include "configs/shop_kind.h"
#include "db/bill_db.h"
#include "models/payment_status.h"
#include "screens/sales/sales_icons.h"
#include "utils/formatting.h"

namespace tillora {

// The fallback after the switch covers values outside the enum; other is labelled "Unknown" too.
QString paymentMethodLabel(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::cash: return QStringLiteral("Cash");
    case PaymentMethod::card: return QStringLiteral("Card");
    case PaymentMethod::online: return QStringLiteral("Online");
    case PaymentMethod::other: return QStringLiteral("Unknown");
    }
    return QStringLiteral("Unknown");
}

QIcon paymentMethodIcon(PaymentMethod method, const QColor &color) {
    switch (method) {
    case PaymentMethod::cash: return sales_icons::money(color);
    case PaymentMethod::card: return sales_icons::creditCard(color);
    case PaymentMethod::online: return sales_icons::payment(color);
    case PaymentMethod::other: return sales_icons::help(color);
    }
    return sales_icons::help(color);
}

QIcon deliveryTypeIcon(DeliveryType type, const QColor &color) {
    switch (type) {
    case DeliveryType::delivery: return icons::delivery(color);
    case DeliveryType::pickup: return sales_icons::shoppingBag(color);
    case DeliveryType::inShop: return sales_icons::store(color);
    }
    return sales_icons::store(color);
}

// A missing or empty name both count as no customer.
std::optional<QString> customerOf(const BillModel &bill) {
    if (!bill.customerName || bill.customerName->isEmpty()) return std::nullopt;
    return bill.customerName;
}

// Every slot is filled here, so bill never decodes for this source.
BillDataSource::BillDataSource(std::vector<BillModel> bills)
    : bills_(std::make_shared<std::vector<std::unique_ptr<BillModel>>>()) {
    bills_->reserve(bills.size());
    for (BillModel &b : bills) bills_->push_back(std::make_unique<BillModel>(std::move(b)));
}

BillDataSource BillDataSource::ofStored(std::vector<kevra::Value> stored) { return ofStored(StoredBills(std::move(stored))); }

// Makes one empty slot per stored value; bill decodes each on demand.
BillDataSource BillDataSource::ofStored(StoredBills stored) {
    BillDataSource source;
    source.bills_->resize(stored.size());
    source.stored_ = std::move(stored);
    return source;
}

// The slots are resized to the order's length, one per row; row i reads the stored value at
// order[i].
BillDataSource BillDataSource::ofTaken(std::shared_ptr<const kevra::DetachedValues> taken, std::vector<size_t> order) {
    BillDataSource source = ofStored(StoredBills(std::move(taken)));
    source.bills_->resize(order.size());
    source.order_ = std::make_shared<const std::vector<size_t>>(std::move(order));
    return source;
}

const BillModel &BillDataSource::bill(int index) const {
    // at throws for an out-of-range index; the cache is changed through the shared pointer even
    // though the method is const.
    std::unique_ptr<BillModel> &slot = bills_->at(size_t(index));
    if (!slot) {
        // With order {5, 2}, bill(1) decodes stored value 2 and keeps the result in slot 1.
        const size_t stored = order_ ? order_->at(size_t(index)) : size_t(index);
        slot = std::make_unique<BillModel>(BillDB::readBill(stored_.value(stored)));
    }
    return *slot;
}

void BillDataSource::decodeRows(int from, int to) const {
    // The range is clamped to existing rows: from −3 to 200 with 150 rows decodes rows 0 to 149.
    for (int i = std::max(0, from); i < std::min(to, rowCount()); ++i) bill(i);
}

QStringList BillDataSource::columnHeadings() {
    return {QStringLiteral("Bill No."),      QStringLiteral("Customer"),       QStringLiteral("Payment Method"),
            QStringLiteral("Delivery Type"), QStringLiteral("Total"),          QStringLiteral("Payment Status"),
            QStringLiteral("Created At"),    QStringLiteral("Actions")};
}

std::optional<BillRow> BillDataSource::getRow(int index) const {
    // Out-of-range indexes give no row instead of throwing.
    if (index < 0 || index >= rowCount()) return std::nullopt;
    const BillModel &b = bill(index);
    BillRow row;
    row.billNo = b.billNo;
    const std::optional<QString> customer = customerOf(b);
    row.customerKnown = customer.has_value();
    row.customer = customer.value_or(QStringLiteral("Unknown"));
    row.method = b.paymentMethod;
    row.methodLabel = paymentMethodLabel(b.paymentMethod);
    row.deliveryType = b.deliveryType;
    row.deliveryLabel = deliveryTypeToString(b.deliveryType);
    // The total is subtotal plus tax minus discount, then formatted.
    row.total = formatNumberToFixed(b.subtotal() + b.totalTax() - b.totalDiscount()).toString();
    row.status = paymentStatusText(paymentStatusOf(b));
    row.createdAt = formatDateTime(b.createdAt);
    return row;
}

BillPageModel::BillPageModel(QObject *parent) : QAbstractTableModel(parent) {}

void BillPageModel::setSource(BillDataSource source) {
    beginResetModel();
    source_ = std::move(source);
    // A new source always starts again at the first page.
    page_ = 0;
    endResetModel();
}

// There is always at least one page: 0 rows give 1, and at 100 rows per page 250 rows give 3.
int BillPageModel::pageCount() const { return std::max(1, (source_.rowCount() + kRowsPerPage - 1) / kRowsPerPage); }

void BillPageModel::setPage(int page) {
    // Requests beyond the ends go to the first or last page, and the same page causes no reset.
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == page_) return;
    beginResetModel();
    page_ = page;
    endResetModel();
}

int BillPageModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    // The last page can be short: 250 rows at 100 per page leave 50 rows on page 2.
    return std::clamp(source_.rowCount() - page_ * kRowsPerPage, 0, kRowsPerPage);
}

int BillPageModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : BillDataSource::columnCount;
}

QVariant BillPageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    std::optional<BillRow> row;
    try {
        row = source_.getRow(sourceRow(index.row()));
    } catch (const std::exception &) {
        return {}; // the page shows the failure instead (SalesIndex::showPage)
    }
    if (!row) return {};
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        switch (column) {
        case BillDataSource::billNo: return row->billNo;
        case BillDataSource::customer: return row->customer;
        case BillDataSource::paymentMethod: return row->methodLabel;
        case BillDataSource::deliveryType: return row->deliveryLabel;
        case BillDataSource::paymentStatus: return row->status;
        case BillDataSource::createdAt: return row->createdAt;
        default: return {};
        }
    }
    // The total is given only under kTotalRole; DisplayRole returns nothing for the total and
    // actions columns.
    if (role == kTotalRole && column == BillDataSource::total) return row->total;
    if (role == Qt::DecorationRole) {
        // Drawn once: a page asks for a hundred of them.
        static const std::array<QIcon, 4> methods = [] {
            std::array<QIcon, 4> out;
            // The arrays are indexed by enum value, and their colour is fixed at first use.
            for (PaymentMethod m : kPaymentMethods) out[size_t(m)] = paymentMethodIcon(m, theme::textDark());
            return out;
        }();
        static const std::array<QIcon, 3> types = [] {
            std::array<QIcon, 3> out;
            for (DeliveryType t : kDeliveryTypes) out[size_t(t)] = deliveryTypeIcon(t, theme::textDark());
            return out;
        }();
        if (column == BillDataSource::paymentMethod) return methods[size_t(row->method)];
        if (column == BillDataSource::deliveryType) return types[size_t(row->deliveryType)];
    }
    // An unknown customer is shown in faint italic text.
    if (column == BillDataSource::customer && !row->customerKnown) {
        if (role == Qt::ForegroundRole) return theme::textFaint();
        if (role == Qt::FontRole) {
            QFont f;
            f.setItalic(true);
            return f;
        }
    }
    return {};
}

QVariant BillPageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headings within the column range come from the list; everything else
    // goes to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < BillDataSource::columnCount)
        return BillDataSource::columnHeadings().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BillPageModel::flags(const QModelIndex &index) const {
    // Rows cannot be selected.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace tillora

#include "db/export_sheets.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <QDateTime>
#include <QHash>

#include "db/bill_db.h"
#include "kevra/parallel.h"
#include "models/bill_enums.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

constexpr qint64 kHourMs = 3600000, kDayMs = 86400000;
constexpr int kNoOffset = std::numeric_limits<int>::min();

qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); }

// The local offset in seconds that holds for the whole UTC hour around msecs, or kNoOffset when it
// changes inside that hour.
int hourOffset(qint64 msecs) {
    const qint64 start = floorDiv(msecs, kHourMs) * kHourMs;
    const int first = QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(start + kHourMs - 1).offsetFromUtc() == first ? first : kNoOffset;
}

// "yyyy-MM-dd HH:mm" of a local time given as milliseconds plus its offset. QDateTime::toString
// formats under a lock, so on many threads it ran one bill at a time; the fields are plain
// arithmetic. Years outside 1..9999, an offset that changes within the hour and times that are
// not local are left to toString.
QString minuteText(const QDateTime &at, qint64 msecs, int offset) {
    if (offset == kNoOffset) return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const qint64 local = msecs + qint64(offset) * 1000;
    const qint64 days = floorDiv(local, kDayMs);
    const qint64 minutes = (local - days * kDayMs) / 60000;
    // Days since 1970-01-01 to the Gregorian date.
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    char text[17];
    const auto put = [&](int pos, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) text[pos + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = ' ';
    put(11, minutes / 60, 2);
    text[13] = ':';
    put(14, minutes % 60, 2);
    return QString::fromLatin1(text, 16);
}

// A stored amount as its cell: the number, or the text "out of range" for one that is no finite
// number in the money range (never an empty cell, never a figure that reads back as another).
ExportSheet::Cell amountCell(double value) {
    if (readStored(value, moneyField(QString())).isNumber()) return value;
    return outOfRangeMark();
}

ExportSheet::Cell wholeCell(qint64 value) {
    if (isWholeNumberInRange(value)) return value;
    return outOfRangeMark();
}

// A text longer than a cell holds is refused, naming what it belongs to: a reader would cut it.
const QString &fitting(const QString &text, const char *column, const QString &owner) {
    if (text.size() > kMaxCellTextLength)
        throw std::length_error(QStringLiteral("%1: %2 has %3 characters, and a cell holds at most %4")
                                    .arg(owner, QLatin1String(column), limitText(double(text.size())),
                                         limitText(double(kMaxCellTextLength)))
                                    .toStdString());
    return text;
}

// How a message names a record whose text is too long: by its id and the start of its name.
QString owner(const char *kind, const QString &id, const QString &name) {
    const QString start = name.size() > 40 ? name.left(40) + QStringLiteral("...") : name;
    return QStringLiteral("%1 \"%2\" (%3)").arg(QLatin1String(kind), start, id);
}

} // namespace

ExportSheet salesSheet(const kevra::DetachedValues &stored) {
    std::vector<BillModel> bills(stored.size());
    kevra::runShares(kevra::sharesFor(stored.size(), 1000), stored.size(), [&](unsigned, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) bills[i] = BillDB::readBill(stored.value(i));
    });
    return salesSheet(bills);
}

ExportSheet salesSheet(const std::vector<BillModel> &bills) {
    std::vector<std::pair<qint64, const BillModel *>> order;
    order.reserve(bills.size());
    for (const BillModel &b : bills) order.emplace_back(b.createdAt.toMSecsSinceEpoch(), &b);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // The local offset of each bill, looked up once per hour of bills (newest first, so a run of
    // bills shares its hour).
    std::vector<int> offsets(order.size(), kNoOffset);
    qint64 hour = std::numeric_limits<qint64>::min();
    int offset = kNoOffset;
    for (size_t i = 0; i < order.size(); ++i) {
        const QDateTime &at = order[i].second->createdAt;
        if (!at.isValid() || at.timeSpec() != Qt::LocalTime) continue;
        if (const qint64 h = floorDiv(order[i].first, kHourMs); h != hour) {
            hour = h;
            offset = hourOffset(order[i].first);
        }
        offsets[i] = offset;
    }

    for (const auto &[at, b] : order) {
        const QString bill = QStringLiteral("Bill ") + b->billNo.left(40);
        fitting(b->billNo, "Bill No", bill);
        if (b->customerName) fitting(*b->customerName, "Customer", owner("Customer", b->customerId.value_or(QString()), *b->customerName) + QStringLiteral(" of ") + bill);
    }
    ExportSheet sheet{QStringLiteral("Sales"), {}};
    sheet.rows.resize(order.size() + 1);
    sheet.rows[0] = {QStringLiteral("Bill No"), QStringLiteral("Date"), QStringLiteral("Customer"),
                     QStringLiteral("Total"), QStringLiteral("Discount"), QStringLiteral("Payment Method"),
                     QStringLiteral("Delivery Type"), QStringLiteral("Finalized")};
    // Rows are independent of each other; they are made on several threads and kept in order.
    kevra::runShares(kevra::sharesFor(order.size(), 2000), order.size(), [&](unsigned, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const BillModel &b = *order[i].second;
            sheet.rows[i + 1] = {b.billNo, minuteText(b.createdAt, order[i].first, offsets[i]),
                                 b.customerName.value_or(QStringLiteral("Walk-in")),
                                 amountCell(b.subtotal() + b.totalTax() - b.totalDiscount()), amountCell(b.totalDiscount()),
                                 valueName(b.paymentMethod), valueName(b.deliveryType), yesNo(b.isFinalized)};
        }
    });
    return sheet;
}

ExportSheet productsSheet(const std::vector<Product> &products, const std::vector<Category> &categories) {
    QHash<QString, QString> names;
    for (const Category &c : categories) names.insert(c.id, c.name); // a later one with the same id wins
    ExportSheet sheet{QStringLiteral("Products"), {}};
    sheet.rows.reserve(products.size() + 1);
    sheet.rows.push_back({QStringLiteral("Name"), QStringLiteral("Barcode"), QStringLiteral("Price"),
                          QStringLiteral("Cost Price"), QStringLiteral("Category ID"), QStringLiteral("Category Name"),
                          QStringLiteral("Stock"), QStringLiteral("Unit"), QStringLiteral("Image URL")});
    for (const Product &p : products) {
        const QString categoryId = p.category.value_or(QString());
        const auto name = p.category ? names.constFind(*p.category) : names.constEnd();
        const QString who = owner("Product", p.id, p.name);
        sheet.rows.push_back({fitting(p.name, "Name", who), fitting(p.barcode, "Barcode", who), amountCell(p.price),
                              amountCell(p.costPrice), fitting(categoryId, "Category ID", who),
                              name != names.constEnd() ? fitting(*name, "Category Name", who) : QStringLiteral("Unknown"),
                              wholeCell(qint64(p.stock)), fitting(p.weightUnit, "Unit", who),
                              fitting(p.imageUrl, "Image URL", who)});
    }
    return sheet;
}

ExportSheet categoriesSheet(const std::vector<Category> &categories) {
    ExportSheet sheet{QStringLiteral("Categories"), {}};
    sheet.rows.reserve(categories.size() + 1);
    sheet.rows.push_back({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Display Order"),
                          QStringLiteral("Active")});
    for (const Category &c : categories) {
        const QString who = owner("Category", c.id, c.name);
        sheet.rows.push_back({fitting(c.name, "Name", who), fitting(c.description, "Description", who),
                              qint64(c.displayOrder), yesNo(c.isActive)});
    }
    return sheet;
}

} // namespace tillora

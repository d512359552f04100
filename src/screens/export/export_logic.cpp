#include "screens/export/export_logic.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include "db/bill_db.h"
#include "db/category_db.h"
#include "db/dbs.h"
#include "db/product_db.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "models/bill_enums.h"
#include "screens/export/save_file_chooser.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/error_text.h"

namespace tillora {

namespace {

using Outcome = ExportLogic::Outcome;
using Row = xlsx::XlsxWorkbook::Row;

QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// Runs one export: a throw before the file step and a failed save alike become
// "Error exporting <what>: <reason>".
template <typename F>
QFuture<Outcome> guarded(const QString &what, F &&run) {
    const QString prefix = QStringLiteral("Error exporting %1: ").arg(what);
    QFuture<Outcome> started;
    try {
        started = std::forward<F>(run)();
    } catch (...) {
        return kevra::readyFuture<Outcome>(prefix + errorText(std::current_exception()));
    }
    return started.then(QCoreApplication::instance(), [prefix](QFuture<Outcome> done) -> Outcome {
        try {
            return done.result();
        } catch (...) {
            return prefix + errorText(std::current_exception());
        }
    });
}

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

} // namespace

QString ExportLogic::_dateStr() { return formatPattern(Clock::now(), QStringLiteral("yyyyMMdd_HHmm")); }

QString ExportLogic::withSuffix(const QString &path) {
    return path.endsWith(QLatin1String(".xlsx")) ? path : path + QStringLiteral(".xlsx");
}

xlsx::XlsxWorkbook ExportLogic::salesWorkbook(std::vector<BillModel> bills) {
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

    xlsx::XlsxWorkbook book;
    const QString sheet = QStringLiteral("Sales");
    book.addSheet(sheet);
    book.deleteSheet(QStringLiteral("Sheet1"));
    book.appendRow(sheet, {QStringLiteral("Bill No"), QStringLiteral("Date"), QStringLiteral("Customer"),
                           QStringLiteral("Total"), QStringLiteral("Discount"), QStringLiteral("Payment Method"),
                           QStringLiteral("Delivery Type"), QStringLiteral("Finalized")});
    // Rows are independent of each other; they are made on several threads and kept in order.
    std::vector<Row> rows(order.size());
    kevra::runShares(kevra::sharesFor(order.size(), 2000), order.size(), [&](unsigned, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const BillModel &b = *order[i].second;
            rows[i] = {b.billNo, minuteText(b.createdAt, order[i].first, offsets[i]),
                       b.customerName.value_or(QStringLiteral("Walk-in")),
                       b.subtotal() + b.totalTax() - b.totalDiscount(), b.totalDiscount(),
                       valueName(b.paymentMethod), valueName(b.deliveryType), yesNo(b.isFinalized)};
        }
    });
    for (Row &row : rows) book.appendRow(sheet, std::move(row));
    return book;
}

xlsx::XlsxWorkbook ExportLogic::productsWorkbook(const std::vector<Product> &products,
                                           const std::vector<Category> &categories) {
    QHash<QString, QString> names;
    for (const Category &c : categories) names.insert(c.id, c.name); // a later one with the same id wins
    xlsx::XlsxWorkbook book;
    const QString sheet = QStringLiteral("Products");
    book.addSheet(sheet);
    book.deleteSheet(QStringLiteral("Sheet1"));
    book.appendRow(sheet, {QStringLiteral("Name"), QStringLiteral("Barcode"), QStringLiteral("Price"),
                           QStringLiteral("Cost Price"), QStringLiteral("Category ID"), QStringLiteral("Category Name"),
                           QStringLiteral("Stock"), QStringLiteral("Unit"), QStringLiteral("Image URL")});
    for (const Product &p : products) {
        const QString categoryId = p.category.value_or(QString());
        const auto name = p.category ? names.constFind(*p.category) : names.constEnd();
        book.appendRow(sheet, {p.name, p.barcode, p.price, p.costPrice, categoryId,
                               name != names.constEnd() ? *name : QStringLiteral("Unknown"), qint64(p.stock),
                               p.weightUnit, p.imageUrl});
    }
    return book;
}

xlsx::XlsxWorkbook ExportLogic::categoriesWorkbook(const std::vector<Category> &categories) {
    xlsx::XlsxWorkbook book;
    const QString sheet = QStringLiteral("Categories");
    book.addSheet(sheet);
    book.deleteSheet(QStringLiteral("Sheet1"));
    book.appendRow(sheet, {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Display Order"),
                           QStringLiteral("Active")});
    for (const Category &c : categories)
        book.appendRow(sheet, {c.name, c.description, qint64(c.displayOrder), yesNo(c.isActive)});
    return book;
}

QFuture<Outcome> ExportLogic::exportSales() {
    return guarded(QStringLiteral("sales"), [] {
        // Every stored bill, decoded on several threads as BillDB reads each.
        const std::vector<Value> stored = DB::bills().values();
        if (stored.empty()) return kevra::readyFuture<Outcome>(QStringLiteral("No sales to export"));
        std::vector<BillModel> bills(stored.size());
        kevra::runShares(kevra::sharesFor(stored.size(), 1000), stored.size(), [&](unsigned, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) bills[i] = BillDB::readBill(stored[i]);
        });
        xlsx::XlsxWorkbook book = salesWorkbook(std::move(bills));
        return _saveExcel(std::move(book), QStringLiteral("sales_") + _dateStr() + QStringLiteral(".xlsx"));
    });
}

QFuture<Outcome> ExportLogic::exportProducts() {
    return guarded(QStringLiteral("products"), [] {
        const std::vector<Product> products = ProductDB::getAllProducts();
        const std::vector<Category> categories = CategoryDB::getAllCategories();
        if (products.empty()) return kevra::readyFuture<Outcome>(QStringLiteral("No products to export"));
        xlsx::XlsxWorkbook book = productsWorkbook(products, categories);
        return _saveExcel(std::move(book), QStringLiteral("products_") + _dateStr() + QStringLiteral(".xlsx"));
    });
}

QFuture<Outcome> ExportLogic::exportCategories() {
    return guarded(QStringLiteral("categories"), [] {
        const std::vector<Category> categories = CategoryDB::getAllCategories();
        if (categories.empty()) return kevra::readyFuture<Outcome>(QStringLiteral("No categories to export"));
        xlsx::XlsxWorkbook book = categoriesWorkbook(categories);
        return _saveExcel(std::move(book), QStringLiteral("categories_") + _dateStr() + QStringLiteral(".xlsx"));
    });
}

QThreadPool &ExportLogic::writers() {
    static QThreadPool pool;
    return pool;
}

QFuture<Outcome> ExportLogic::_saveExcel(xlsx::XlsxWorkbook workbook, const QString &fileName) {
    SaveFileChooser &chooser = SaveFileChooser::current();
    const std::optional<QString> chosen =
        chooser.chooseSavePath(QStringLiteral("Save Excel File"), QStringLiteral("xlsx"), fileName);
    if (!chosen || chosen->isEmpty()) return kevra::readyFuture<Outcome>(kCancelled);
    const QString path = withSuffix(*chosen);
    // The dialog asked about the path it answered; one we lengthened may name another file.
    if (path != *chosen && QFileInfo::exists(path) && !chooser.confirmReplace(path))
        return kevra::readyFuture<Outcome>(kCancelled);

    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> done = promise->future();
    auto book = std::make_shared<xlsx::XlsxWorkbook>(std::move(workbook));
    // The file work runs off the UI thread so the progress dialog keeps turning.
    writers().start([promise, book, path] {
        try {
            book->save(path);
            promise->addResult(Outcome{});
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return done;
}

} // namespace tillora

/*
 * Imports products from a spreadsheet workbook into the product store. The workbook is read on a
 * worker thread. ProductImportRun then loads the known categories and walks every sheet's rows on
 * the event-loop thread. It maps each sheet's first row to column positions, reads each data row
 * through the cell readers into a Product, and batches the products for ProductDB::saveProducts,
 * yielding to the event loop between batches. A row naming an unknown category waits for that
 * category's write; the count of pending writes and the issued_ flag together decide when the run
 * reports, calls onDone and deletes itself.
 */
#include "controllers/product_import.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QCoreApplication>
#include <QDebug>
#include <QThreadPool>
#include <QTimer>

#include "controllers/async.h"
#include "controllers/product_catalogue.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "utils/future_failure.h"
#include "utils/future_flow.h"
#include "utils/number_field.h"
#include "utils/ulid.h"

namespace tillora {

// Each entry's fallback equals its index, and the Column enum below follows the same order.
// positions_ is built in this order and read by enum value, so reordering one without the other
// reads the wrong cells.
const std::vector<ImportColumn> &importColumns() {
    static const std::vector<ImportColumn> columns{
        {QStringLiteral("Name"), {"name", "product", "item"}, 0},
        {QStringLiteral("Price"), {"price", "selling price"}, 1},
        {QStringLiteral("Barcode"), {"barcode", "code"}, 2},
        {QStringLiteral("Cost Price"), {"cost", "cost price", "purchase price"}, 3},
        {QStringLiteral("Category"), {"category", "cat"}, 4},
        {QStringLiteral("Brand"), {"brand"}, 5},
        {QStringLiteral("Stock"), {"stock", "quantity", "qty"}, 6},
        {QStringLiteral("Min Stock"), {"min stock", "alert"}, 7},
        {QStringLiteral("Weight"), {"weight"}, 8},
        {QStringLiteral("Unit"), {"unit"}, 9},
        {QStringLiteral("Image"), {"image", "img", "photo", "url", "picture"}, 10},
    };
    return columns;
}

namespace {
enum Column { kName, kPrice, kBarcode, kCost, kCategory, kBrand, kStock, kMinStock, kWeight, kUnit, kImage };
} // namespace

QFuture<SharedWorkbook> readWorkbookInBackground(const QString &path) {
    return runOnWorker(*QThreadPool::globalInstance(),
                       [path]() -> SharedWorkbook { return std::make_shared<const xlsx::Workbook>(xlsx::readWorkbookFile(path)); });
}

QFuture<xlsx::HeaderRow> readHeaderRowInBackground(const QString &path) {
    return runOnWorker(*QThreadPool::globalInstance(), [path] { return xlsx::readHeaderRowFile(path); });
}

// Each non-empty header cell, with case and surrounding spaces ignored, is matched against the
// columns in table order, and the first column listing it wins. Headers "Qty" and "Stock" both
// name Stock, which is listed once.
QStringList foundColumns(const xlsx::HeaderRow &header) {
    QStringList found;
    for (const xlsx::Cell &cell : header.cells) {
        const QString text = cell.text.trimmed().toLower();
        if (text.isEmpty()) continue;
        for (const ImportColumn &column : importColumns())
            if (column.aliases.contains(text)) {
                if (!found.contains(column.name)) found.append(column.name);
                break;
            }
    }
    return found;
}

QString cellName(const xlsx::SheetRow &row, int position) {
    // A negative position or one past the row's last cell gives an empty text, which every reader
    // takes as an empty cell.
    if (position < 0 || position >= row.size()) return {};
    return row[position].trimmed();
}

namespace {
// A cell's text as a message quotes it: a text of 400 digits is cut.
QString quoted(const QString &text) { return text.size() > 24 ? text.left(24) + QStringLiteral("...") : text; }

// Always throws. A wrongMark reading carries its own message and is thrown as it is; every other
// kind gets "Field: text why", with the text cut to 24 characters by quoted().
[[noreturn]] void refuse(const NumberReading &reading, const NumberField &field, const QString &text) {
    QString why;
    switch (reading.kind) {
    case NumberReading::Kind::outOfRange: why = QStringLiteral(" is out of range"); break;
    case NumberReading::Kind::notFinite: why = QStringLiteral(" is not a finite number"); break;
    case NumberReading::Kind::notWhole: why = QStringLiteral(" is not a whole number"); break;
    case NumberReading::Kind::wrongMark: throw std::out_of_range(reading.message.toStdString());
    default: why = QStringLiteral(" is not a number"); break;
    }
    throw std::out_of_range((field.name + QStringLiteral(": ") + quoted(text) + why).toStdString());
}

// An optional sign and at least one ASCII digit, nothing else.
bool isWholeNumber(QStringView text) {
    // A lone sign leaves nothing after it and is refused. "-12" and "+3" pass; "1.0" and "1e3" do
    // not.
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) text = text.mid(1);
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
// A cell that stands for a value: a number, a boolean, a date or time, or an error. Of these only a
// usable number is taken; a plain word in a number column (a header a fallback position picks up,
// "Dairy" under a category heading) reads as nothing there, 0.
bool standsForAValue(const QString &text) {
    // Expects a non-empty text, because both callers return early on an empty cell before front()
    // is reached. A text starting with a digit, sign, point or '#', or a TRUE/FALSE, is refused
    // rather than read as 0.
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return true;
    const QChar first = text.front();
    return first == u'#' || first.isDigit() || first == u'+' || first == u'-' || first == u'.';
}

} // namespace

double cellDouble(const xlsx::SheetRow &row, int position, const NumberField &field) {
    const QString text = cellName(row, position);
    if (text.isEmpty()) return 0.0;
    const NumberReading reading = readNumber(text, field);
    if (!reading.isNumber()) {
        // A reading that is not a number becomes 0 only when the text is a plain word. Any other
        // failed reading, such as an out-of-range or non-finite one, is refused with its kind
        // named.
        if (reading.kind == NumberReading::Kind::notANumber && !standsForAValue(text)) return 0.0;
        refuse(reading, field, text);
    }
    return reading.value;
}

qint64 cellInt(const xlsx::SheetRow &row, int position, const NumberField &field) {
    const QString text = cellName(row, position);
    if (text.isEmpty()) return 0;
    // Digits only, as a whole number is written: "5.0", "1e3" and "7.5" are refused, never taken as 0.
    const NumberReading reading = readNumber(text, field);
    // The refusal is built from a fresh notWhole reading, so the message says "is not a whole
    // number" whatever kind readNumber reported.
    if (reading.isNumber() && !isWholeNumber(text)) refuse({NumberReading::Kind::notWhole, 0.0, {}}, field, text);
    if (!reading.isNumber()) {
        if (reading.kind == NumberReading::Kind::notANumber && !standsForAValue(text)) return 0;
        refuse(reading, field, text);
    }
    return qint64(reading.value);
}

QString ImportOutcome::status() const {
    if (readError) return QStringLiteral("Error reading file: ") + *readError;
    return QStringLiteral("Imported %1 products successfully (%2 images). Failed: %3").arg(imported).arg(images).arg(failed);
}

ProductImportRun::ProductImportRun(std::function<void()> onDone)
    : QObject(QCoreApplication::instance()), onDone_(std::move(onDone)) {}

ProductImportRun *ProductImportRun::start(const QString &path, std::function<void()> onDone) {
    return start(readWorkbookInBackground(path), std::move(onDone));
}

ProductImportRun *ProductImportRun::start(QFuture<SharedWorkbook> read, std::function<void()> onDone) {
    auto *run = new ProductImportRun(std::move(onDone));
    // Begun on the next turn of the event loop: a read that fails at once may be answered inside
    // then(), before the caller has connected to the run's signals.
    QMetaObject::invokeMethod(run, [run, read] {
        whenDone(run, read, [run](QFuture<SharedWorkbook> done) {
            // A failed read ends the run here with readError set and no error lines, before any
            // category or row is touched.
            if (const auto reason = failureOf(done)) {
                run->outcome_.readError = *reason;
                emit run->finished(run->outcome_, run->errors_);
                run->deleteLater();
                return;
            }
            run->begin(done.result());
        });
    }, Qt::QueuedConnection);
    return run;
}

void ProductImportRun::begin(SharedWorkbook workbook) {
    // Read synchronously on the event-loop thread before any row. If they cannot be read, the run
    // ends the way a failed file read does, without onDone.
    const ReadResult<std::vector<Category>> categories = CategoryDB::getAllCategories();
    if (!categories.ok()) {
        outcome_.readError = QStringLiteral("the categories could not be read: ") + categories.error.text();
        emit finished(outcome_, errors_);
        deleteLater();
        return;
    }
    for (const Category &c : *categories.value)
        if (!categoryIds_.contains(c.name.toLower())) categoryIds_.insert(c.name.toLower(), c.id);
    workbook_ = std::move(workbook);
    // total_ counts every row of every sheet, header and empty rows included, because walked_
    // counts them too.
    for (const xlsx::Sheet &sheet : workbook_->sheets) total_ += sheet.rowCount();
    emit rowsWalked(0, total_);
    nextRow();
}

int ProductImportRun::positionOf(const ImportColumn &column) const {
    // Aliases are tried in preference order against the lower-case headers, so for Stock a "stock"
    // header beats a "qty" one. With none present, the table's fallback is used: column 6 (G) for
    // Stock.
    for (const QString &alias : column.aliases) {
        const auto it = headers_.constFind(alias);
        if (it != headers_.constEnd()) return *it;
    }
    return column.fallback;
}

QString ProductImportRun::rowLabel(const xlsx::Sheet &sheet, size_t index) const {
    // The row as the spreadsheet numbers it; the sheet is named only where there are several.
    const QString row = QStringLiteral("Row %1").arg(index + 1);
    return workbook_->sheets.size() > 1 ? sheet.name() + QStringLiteral(", ") + row.toLower() : row;
}

void ProductImportRun::rowFailed(const QString &line) {
    ++outcome_.failed;
    errors_.append(line);
    emit errorLine(line);
}

void ProductImportRun::nextRow() {
    // Header rows and rows without cells need no store; walk past them here, not through the loop.
    for (;;) {
        // Past the last sheet, the remaining batch is written and issued_ marks that no further
        // write will start. From then on, either this call (when no write is outstanding) or the
        // last write to complete finishes the run.
        if (sheet_ >= workbook_->sheets.size()) {
            flush();
            emit rowsWalked(walked_, total_);
            issued_ = true;
            if (pending_ == 0) finish();
            return;
        }
        const xlsx::Sheet &sheet = workbook_->sheets[sheet_];
        if (row_ >= size_t(sheet.rowCount())) {
            ++sheet_;
            row_ = 0;
            continue;
        }
        const size_t index = row_++;
        // Counted for every row taken here, so headers, empty rows and failed rows all advance the
        // progress.
        ++walked_;
        const xlsx::SheetRow cells = sheet.row(int(index));
        if (index == 0) {
            // One header map for the whole workbook: a later equal header moves the column.
            for (const xlsx::Cell &cell : cells) {
                const QString header = cell.text.trimmed().toLower();
                if (!header.isEmpty()) headers_.insert(header, cell.column);
            }
            // Cleared so that the next data row recomputes the positions against this sheet's
            // header.
            positions_.clear();
            continue;
        }
        if (cells.empty()) continue;
        const auto &columns = importColumns();
        // The header map changes only at a sheet's first row; the columns are looked up once per map.
        if (positions_.empty())
            for (const ImportColumn &column : columns) positions_.push_back(positionOf(column));
        const auto at = [this](Column column) { return positions_[size_t(column)]; };
        const QString rowName = rowLabel(sheet, index);
        const QString name = cellName(cells, at(kName));
        if (name.isEmpty()) {
            rowFailed(rowName + QStringLiteral(" skipped: Name is missing"));
            continue;
        }
        static const NumberField priceField = moneyField(QStringLiteral("Price"));
        static const NumberField costField = moneyField(QStringLiteral("Cost Price"));
        static const NumberField weightField = quantityField(QStringLiteral("Weight"));
        static const NumberField stockCount = stockField(QStringLiteral("Stock"));
        static const NumberField minStockCount = stockField(QStringLiteral("Min Stock"));
        Product product;
        try {
            // In column order, so a row with several faults names the same one every time.
            const double price = cellDouble(cells, at(kPrice), priceField);
            const double cost = cellDouble(cells, at(kCost), costField);
            const qint64 stock = cellInt(cells, at(kStock), stockCount);
            product = Product::create(name, cellName(cells, at(kBarcode)), price, cost, QString(), stock,
                                      cellName(cells, at(kImage)));
            product.weight = cellDouble(cells, at(kWeight), weightField);
            const qint64 minStock = cellInt(cells, at(kMinStock), minStockCount);
            // An empty Min Stock cell reads as 0, and so does a plain word. Either one, like an
            // explicit 0, becomes the alert level 5.
            product.minStockAlert = minStock == 0 ? 5 : minStock;
        } catch (const std::out_of_range &refused) {
            rowFailed(rowName + QStringLiteral(", ") + QString::fromStdString(refused.what()));
            continue;
        }
        product.brand = cellName(cells, at(kBrand));
        const QString unit = cellName(cells, at(kUnit));
        product.weightUnit = unit.isEmpty() ? QStringLiteral("kg") : unit;
        // Images are counted as rows are read, before their write completes.
        if (!product.imageUrl.isEmpty()) ++outcome_.images;
        const QString categoryName = cellName(cells, at(kCategory));

        // Most rows name a category already known: looked up here, with no future to make.
        const auto known = categoryIds_.constFind(categoryKey(categoryName));
        if (known != categoryIds_.constEnd()) {
            store(std::move(product), *known);
        } else {
            QFuture<QString> category = createCategory(categoryName);
            // When the save has already completed, the row carries on in this loop. Otherwise the
            // walk stops here, and the continuation stores or fails the row and then calls
            // nextRow() to resume.
            if (!category.isFinished()) {
                // A new category: its write completes before this row's product is written.
                flush();
                whenDone(this, category, [this, product, rowName](QFuture<QString> done) mutable {
                    if (const auto reason = failureOf(done)) rowFailed(QStringLiteral("Error parsing ") + rowName.toLower() + QStringLiteral(": ") + *reason);
                    else store(std::move(product), done.result());
                    nextRow();
                });
                return;
            }
            if (const auto reason = failureOf(category)) {
                rowFailed(QStringLiteral("Error parsing ") + rowName.toLower() + QStringLiteral(": ") + *reason);
                continue;
            }
            store(std::move(product), category.result());
        }
        // Only rows stored through a known or at-once-created category count toward a turn. With
        // 25,000 such rows in one sheet, writes go out at 10,000 and 20,000, and the last 5,000
        // are written at the end.
        if (++sinceYield_ >= kRowsPerTurn) {
            sinceYield_ = 0;
            flush();
            emit rowsWalked(walked_, total_);
            // Resumed through a zero-delay timer so that paint and input events run between turns.
            QTimer::singleShot(0, this, &ProductImportRun::nextRow);
            return;
        }
    }
}

void ProductImportRun::store(Product product, const QString &categoryId) {
    product.category = categoryId;
    batch_.push_back(std::move(product));
}

void ProductImportRun::flush() {
    if (batch_.empty()) return;
    std::vector<Product> batch;
    // Swapped out so that rows read while this write is pending start a fresh batch.
    batch.swap(batch_);
    const int rows = int(batch.size());
    // Raised before the write starts, so finish() cannot run while this write is outstanding.
    ++pending_;
    std::vector<Value> written;
    QFuture<void> saving = attempt([&] { return ProductDB::saveProducts(batch, &written); });
    // The shared catalogue takes these products as they are rather than decoding them again.
    ProductCatalogue::shared().expect(std::move(written), std::move(batch));
    whenDone(this, saving, [this, rows](QFuture<void> saved) {
        --pending_;
        if (const auto reason = failureOf(saved)) {
            // A failed write fails each of its rows with the same reason, counting one failure per
            // row.
            for (int i = 0; i < rows; ++i) rowFailed(QStringLiteral("Error parsing row: ") + *reason);
        } else {
            outcome_.imported += rows;
        }
        // Until issued_ is set, more rows may still be written, so only a write that completes
        // after the walk has ended can finish the run.
        if (issued_ && pending_ == 0) finish();
    });
}

namespace {
// The category a row names: "General" when it names none.
QString categoryNamed(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("General") : trimmed;
}
} // namespace

QString ProductImportRun::categoryKey(const QString &name) { return categoryNamed(name).toLower(); }

QFuture<QString> ProductImportRun::createCategory(const QString &name) {
    const QString wanted = categoryNamed(name);
    const QString lower = wanted.toLower();
    // The category object, and so its id, exists before the save, which lets the continuation
    // return that same id.
    const Category created = Category::create(wanted);
    return attempt([&] { return CategoryDB::saveCategory(created); })
        .then(this, [this, created, lower] {
            // Recorded only after a successful save, on this object's thread, so later rows naming
            // this category take the known path instead of creating it again.
            categoryIds_.insert(lower, created.id);
            return created.id;
        });
}

void ProductImportRun::finish() {
    // finished_ makes any second call do nothing, so finished is emitted and onDone runs at most
    // once.
    if (finished_) return;
    finished_ = true;
    emit finished(outcome_, errors_);
    if (onDone_) onDone_();
    deleteLater();
}

} // namespace tillora

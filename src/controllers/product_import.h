#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include "models/category.h"
#include "models/product.h"
#include "services/xlsx/workbook_reader.h"

namespace tillora {

// A known import column: its name, the header texts that name it (lower case, whole texts, in order
// of preference) and the column it is read from when no header names it (0 = A).
struct ImportColumn {
    QString name;
    QStringList aliases;
    int fallback;
};

// The eleven known columns, in table order: Name, Price, Barcode, Cost Price, Category, Brand, Stock,
// Min Stock, Weight, Unit, Image.
const std::vector<ImportColumn> &importColumns();

// A read workbook, shared rather than moved out of its future: taking a result out (takeResult)
// while the worker still holds its promise makes the promise run the continuation a second time
// when the worker lets go of it, and that second run crashes.
using SharedWorkbook = std::shared_ptr<const xlsx::Workbook>;

// The workbook of a file, read and decoded on a worker thread so a large file does not hold the
// window; fails with the reader's XlsxError.
QFuture<SharedWorkbook> readWorkbookInBackground(const QString &path);

// The header row of a file (xlsx::readHeaderRow), read on a worker thread; fails with the
// reader's XlsxError.
QFuture<xlsx::HeaderRow> readHeaderRowInBackground(const QString &path);

// The canonical names a header row names, in row order without repeats.
QStringList foundColumns(const xlsx::HeaderRow &header);

// The cell readers of an import: trimmed text ("" beyond the row), a decimal, a whole number (0 for
// an empty cell). A cell that holds anything but a usable number (1e400, TRUE, a date, #NUM!, text,
// stock 7.5 or "1e3") throws std::out_of_range naming the column and the cell, "Price: 1e400 is out
// of range", which fails the row: nothing becomes 0 without a word.
struct NumberField;
QString cellName(const xlsx::SheetRow &row, int position);
double cellDouble(const xlsx::SheetRow &row, int position, const NumberField &field);
qint64 cellInt(const xlsx::SheetRow &row, int position, const NumberField &field);

struct ImportOutcome {
    int imported = 0;
    int images = 0;
    int failed = 0;
    // Set when the file could not be read: nothing was stored.
    std::optional<QString> readError;

    // The status line the dialog shows.
    QString status() const;
};

// One import run over a workbook file. It belongs to the application, not to the dialog that
// started it: closing the dialog neither stops nor breaks it, and what it stored stays. Products
// are written in sheet and row order, up to 10,000 rows in one write per turn of the event loop (a
// write is in the store's index at once and appends follow in call order), so the window stays
// responsive and 10,000 rows do not cost 10,000 appends; a failed write fails the rows it held.
// A row that creates a category waits for that write first. The run deletes itself once every
// write has completed.
class ProductImportRun : public QObject {
    Q_OBJECT
public:
    // Starts reading path at once. onDone runs after a run that read the file (failed rows or not),
    // never after a file that could not be read.
    static ProductImportRun *start(const QString &path, std::function<void()> onDone);
    // The same over a read already under way.
    static ProductImportRun *start(QFuture<SharedWorkbook> read, std::function<void()> onDone);

    const ImportOutcome &outcome() const { return outcome_; }
    const QStringList &errorLines() const { return errors_; }

signals:
    void errorLine(const QString &line);
    // Rows of the workbook walked so far (stored, failed or passed over) and all of them; at the
    // start and after every turn of rows.
    void rowsWalked(qint64 walked, qint64 total);
    void finished(const tillora::ImportOutcome &outcome, const QStringList &errorLines);

private:
    ProductImportRun(std::function<void()> onDone);
    void begin(SharedWorkbook workbook);
    void nextRow();
    void rowFailed(const QString &line);
    // "Row 12", or "Sheet2, row 12" in a workbook of several sheets.
    QString rowLabel(const xlsx::Sheet &sheet, size_t index) const;
    void store(Product product, const QString &categoryId);
    void flush();
    void finish();
    int positionOf(const ImportColumn &column) const;
    // Stores a category of that name (one categoryIds_ does not know yet) and gives its id.
    QFuture<QString> createCategory(const QString &name);
    // The key of categoryIds_ a row's category name is found under (case ignored).
    static QString categoryKey(const QString &name);

    std::function<void()> onDone_;
    SharedWorkbook workbook_;
    // Lower-case category name to id, the first of equal names winning.
    QHash<QString, QString> categoryIds_;
    QHash<QString, int> headers_;
    // positionOf() of every known column under headers_, in importColumns() order; empty when stale.
    std::vector<int> positions_;
    size_t sheet_ = 0;
    size_t row_ = 0;
    qint64 walked_ = 0;
    qint64 total_ = 0;
    static constexpr int kRowsPerTurn = 10000;
    int sinceYield_ = 0;
    int pending_ = 0;
    bool issued_ = false;
    bool finished_ = false;
    std::vector<Product> batch_;
    ImportOutcome outcome_;
    QStringList errors_;
};

} // namespace tillora

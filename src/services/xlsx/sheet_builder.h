#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringView>

#include "services/xlsx/limits.h"
#include "services/xlsx/sheet.h"
#include "services/xlsx/text_store.h"

namespace tillora::xlsx {

// What a sheet's cells are read against: the workbook's shared strings, which cell styles show
// dates, and the date system.
struct SheetContext {
    SharedStrings sharedStrings;
    std::vector<bool> dateStyles;
    bool date1904 = false;
    // Cells the workbook may still hold, and bytes of cells and texts.
    int64_t cellsLeft = kMaxCells;
    int64_t bytesLeft = kMaxHeldBytes;
};

// "B12" -> column 1 (row ignored); -1 when there are no letters.
int columnOf(QStringView ref);

// The shared-string entry a cell of type "s" names; throws XlsxError for one that does not exist
// (any index, however large, is only compared).
TextStore::Ref sharedRef(QStringView value, const SheetContext &ctx, const QString &part);

// The text of a cell of the given type ("n" when it has none) from its value element's text.
QString cellText(QStringView type, const QString &value, int style, const SheetContext &ctx, const QString &part);

// Where the cells of a sheet go: each cell placed as its reference says (or after the one before),
// a later cell at a taken position replacing the earlier one. Only the cells present are kept.
class SheetBuilder {
public:
    // ctx.cellsLeft and ctx.bytesLeft: how many more cells and bytes the workbook may hold; past
    // either fails with kTooLarge. partBytes: the size of the sheet's markup, from which room for
    // its cells is guessed.
    SheetBuilder(const QString &name, const QString &part, const SheetContext &ctx, qsizetype partBytes);

    // A row start: its r attribute read as a number (ok false when absent or not a number).
    void beginRow(int n, bool ok);
    // A cell start: the column of its reference, -1 when it has none.
    void beginCell(int refCol);
    // The text of the cell begun last.
    void put(QStringView text);
    // A shared-string cell: a reference into the workbook's table.
    void putShared(TextStore::Ref ref);
    Sheet finish();

private:
    void sortCells();
    void place(uint32_t column, TextStore::Ref text);

    Sheet sheet_;
    QString part_;
    int64_t maxCells_;
    int64_t maxBytes_;
    int row_ = -1;
    int col_ = -1;
    int putRow_ = -1; // of the cell put last
    int putCol_ = -1;
    bool ordered_ = true; // every cell after the one before, in reading order
};

} // namespace tillora::xlsx

#pragma once

#include <vector>

#include <QString>
#include <QStringView>

#include "services/xlsx/workbook_reader.h"

namespace tillora::xlsx {

// What a sheet's cells are read against: the workbook's shared strings, which cell styles show
// dates, and the date system.
struct SheetContext {
    std::vector<QString> sharedStrings;
    std::vector<bool> dateStyles;
    bool date1904 = false;
};

// "B12" -> column 1 (row ignored); -1 when there are no letters.
int columnOf(QStringView ref);

// The text of a cell of the given type ("n" when it has none) from its value element's text.
QString cellText(QStringView type, const QString &value, int style, const SheetContext &ctx, const QString &part);

// Where the cells of a sheet go: rows and cells placed as their references say (or after the one
// before), then padded to the used area.
class SheetGrid {
public:
    SheetGrid(const QString &name, const QString &part) : sheet_{name, {}}, part_(part) {}

    // A row start: its r attribute read as a number (ok false when absent or not a number).
    void beginRow(int n, bool ok);
    // A cell start: the column of its reference, -1 when it has none.
    void beginCell(int refCol);
    void put(QString text);
    Sheet finish();

private:
    Sheet sheet_;
    QString part_;
    int row_ = -1;
    int col_ = -1;
    int lastRow_ = -1;
    int lastCol_ = -1;
};

} // namespace tillora::xlsx

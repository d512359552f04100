#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "services/xlsx/limits.h"
#include "services/xlsx/sheet.h"
#include "services/xlsx/xlsx_error.h"

namespace tillora::xlsx {

// Cell texts: shared and inline strings as written (rich-text runs joined, phonetic runs left out),
// formula cells by their cached result, booleans "TRUE"/"FALSE", errors as written ("#DIV/0!"),
// dates and date-styled numbers in ISO form ("2024-03-01", "2024-03-01T08:30:00"), and numbers
// as numberCellText gives them.
struct Workbook {
    std::vector<Sheet> sheets; // in workbook order
};

// Decodes a whole .xlsx file held in memory. Throws XlsxError; kTooLarge (with advice) when the
// file, its parts, its sheet entries, its shared strings or its cells pass the caps of limits.h,
// in count or in bytes held; "the file is damaged: sheet <name> has no part" for a sheet entry
// whose relationship or part is missing.
Workbook readWorkbook(const QByteArray &bytes);
// Reads the file (at most kMaxFileBytes) and decodes it. Throws XlsxError.
Workbook readWorkbookFile(const QString &path);

// Row 1 of the first sheet that holds a cell, read as readWorkbook reads it: for a look at the
// columns of a large workbook. Only the sheet parts up to that sheet are read, each unpacked piece
// by piece only up to its first row that holds a cell (white space, empty rows and other markup
// before it are passed over, not held), and of the shared strings only as many as that row refers
// to. A
// sheet whose cells start below row 1 gives an empty row 1. Rows are taken in the order the part
// writes them.
struct HeaderRow {
    std::vector<Cell> cells; // by column
    QString sheet;           // the sheet it is from; empty when no sheet holds a cell
    int sheetsRead = 0;      // sheet parts opened
    int rowsRead = 0;        // rows with cells decoded: 0 or 1
    int64_t sharedStringsRead = 0;
};
// Throws XlsxError.
HeaderRow readHeaderRow(const QByteArray &bytes);
HeaderRow readHeaderRowFile(const QString &path);

} // namespace tillora::xlsx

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

// Decodes a whole .xlsx file held in memory. Throws XlsxError; kTooLarge when the file, its parts
// or its cells pass the caps of limits.h.
Workbook readWorkbook(const QByteArray &bytes);
// Reads the file (at most kMaxFileBytes) and decodes it. Throws XlsxError.
Workbook readWorkbookFile(const QString &path);

} // namespace tillora::xlsx

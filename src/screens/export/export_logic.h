#pragma once

#include <optional>

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include "db/export_sheets.h"
#include "services/xlsx/xlsx_workbook.h"

namespace tillora {

// The three exports to a new .xlsx workbook, saved where the user chooses. Each completes with its
// outcome: none for success, "Cancelled by user" when no path was chosen, any other text a message
// for the user ("No sales to export", "Error exporting sales: ..."). The futures never fail.
class ExportLogic {
public:
    ExportLogic() = delete;

    using Outcome = std::optional<QString>;
    static inline const QString kCancelled = QStringLiteral("Cancelled by user");

    // Every bill of the bills box, newest first, as the sheet "Sales". The box is read on the
    // calling (UI) thread; decoding and the rows are made on a worker.
    static QFuture<Outcome> exportSales();
    static QFuture<Outcome> exportProducts();
    static QFuture<Outcome> exportCategories();

    // Asks for a path (the suggested name given), adds ".xlsx" when the path does not end in it
    // and writes the workbook there off the UI thread. Completes with none or kCancelled; fails
    // when the file cannot be written.
    static QFuture<Outcome> _saveExcel(xlsx::XlsxWorkbook workbook, const QString &fileName);
    // The local time now as "yyyyMMdd_HHmm".
    static QString _dateStr();

    // A workbook of that one sheet ("Sheet1" removed).
    static xlsx::XlsxWorkbook workbookOf(ExportSheet sheet);

    // The threads that build the sheets and write the files.
    static QThreadPool &workers();

    // The path written for a chosen path: ".xlsx" appended unless it ends in exactly that.
    static QString withSuffix(const QString &path);
};

} // namespace tillora

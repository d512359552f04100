#pragma once

#include <variant>
#include <vector>

#include <QString>

#include "kevra/box/box.h"
#include "models/bill_model.h"
#include "models/category.h"
#include "models/product.h"

namespace tillora {

// One sheet of an export: its name and its rows, the headings first. A cell is a text, a decimal
// number or a whole number (the workbook writer's cells, so the rows move into it unchanged).
struct ExportSheet {
    using Cell = std::variant<QString, double, qint64>;
    using Row = std::vector<Cell>;
    QString name;
    std::vector<Row> rows;
};

// The most characters a spreadsheet cell holds; readers cut a longer text.
inline constexpr qsizetype kMaxCellTextLength = 32767;

// The sheets are plain work over values already read: each may run on any thread. A text longer
// than kMaxCellTextLength throws std::length_error naming the record and column it belongs to; an
// amount or stock that is no finite number in range is written as the text "out of range".

// "Sales": the stored bills, newest first. Decodes them on several threads; throws what reading a
// bill throws (RecordError, FormatError).
ExportSheet salesSheet(const kevra::DetachedValues &stored);
ExportSheet salesSheet(const std::vector<BillModel> &bills);
// "Products", each naming its category ("Unknown" for an id no category has; of equal ids the
// later category wins).
ExportSheet productsSheet(const std::vector<Product> &products, const std::vector<Category> &categories);
ExportSheet categoriesSheet(const std::vector<Category> &categories);

} // namespace tillora

#include "services/xlsx/sheet_builder.h"

#include <algorithm>
#include <optional>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/limits.h"
#include "services/xlsx/xlsx_error.h"
#include "utils/number_text.h"

namespace tillora::xlsx {

int columnOf(QStringView ref) {
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
        else break;
        if (++letters > 3) return kMaxColumns;
    }
    return letters == 0 ? -1 : col - 1;
}

QString cellText(QStringView type, const QString &value, int style, const SheetContext &ctx, const QString &part) {
    if (type == u"s") {
        bool ok = false;
        const qint64 index = value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(ctx.sharedStrings.size()))
            fail(QStringLiteral("%1 refers to shared string %2, which does not exist").arg(part, value));
        return ctx.sharedStrings[size_t(index)];
    }
    if (type == u"b") return value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("TRUE")
                                 : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr" || type == u"e") return value;
    if (type == u"d") {
        QString iso = value.trimmed();
        if (iso.endsWith(u'Z')) iso.chop(1);
        if (iso.endsWith(QStringLiteral("T00:00:00"))) iso.chop(9);
        return iso;
    }
    if (value.isEmpty()) return value;
    if (style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)]) {
        if (const auto serial = parseDouble(value)) return serialDateText(*serial, ctx.date1904);
    }
    return numberCellText(value);
}

void SheetGrid::beginRow(int n, bool ok) {
    row_ = ok ? n - 1 : row_ + 1;
    col_ = -1;
    if (row_ < 0 || row_ >= kMaxRows) fail(QStringLiteral("%1 has a row outside the sheet").arg(part_));
}

void SheetGrid::beginCell(int refCol) {
    col_ = refCol >= 0 ? refCol : col_ + 1;
    if (row_ < 0) row_ = 0;
    if (col_ >= kMaxColumns) fail(QStringLiteral("%1 has a cell outside the sheet").arg(part_));
}

void SheetGrid::put(QString text) {
    auto &rows = sheet_.rows;
    if (size_t(row_) >= rows.size()) rows.resize(size_t(row_) + 1);
    auto &cells = rows[size_t(row_)];
    if (size_t(col_) >= cells.size()) cells.resize(size_t(col_) + 1);
    cells[size_t(col_)] = std::move(text);
    lastRow_ = std::max(lastRow_, row_);
    lastCol_ = std::max(lastCol_, col_);
}

Sheet SheetGrid::finish() {
    sheet_.rows.resize(size_t(lastRow_ + 1));
    for (auto &cells : sheet_.rows) cells.resize(size_t(lastCol_ + 1));
    return std::move(sheet_);
}

} // namespace tillora::xlsx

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
        // A shared-string cell without an index is an empty cell, as programs write in lists.
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty()) return {};
        bool ok = false;
        const qint64 index = trimmed.toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(ctx.sharedStrings.size()))
            fail(QStringLiteral("%1 refers to shared string %2, which does not exist").arg(part, value));
        return ctx.sharedStrings[size_t(index)];
    }
    if (type == u"b") return value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("TRUE")
                                 : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr") return decodeEscapes(value);
    if (type == u"e") return value;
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

SheetBuilder::SheetBuilder(const QString &name, const QString &part, int64_t maxCells, qsizetype partBytes)
    : sheet_(name), part_(part), maxCells_(maxCells) {
    // A cell of a product list takes about 50 bytes of markup; a guess too small only grows.
    sheet_.cells_.reserve(size_t(std::clamp<int64_t>(partBytes / 64, 0, maxCells)));
}

void SheetBuilder::beginRow(int n, bool ok) {
    row_ = ok ? n - 1 : row_ + 1;
    col_ = -1;
    if (row_ < 0 || row_ >= kMaxRows) fail(QStringLiteral("%1 has a row outside the sheet").arg(part_));
}

void SheetBuilder::beginCell(int refCol) {
    col_ = refCol >= 0 ? refCol : col_ + 1;
    if (row_ < 0) row_ = 0;
    if (col_ >= kMaxColumns) fail(QStringLiteral("%1 has a cell outside the sheet").arg(part_));
}

void SheetBuilder::put(QString text) {
    auto &cells = sheet_.cells_;
    if (int64_t(cells.size()) >= maxCells_) failTooLarge();
    if (row_ != putRow_ || col_ <= putCol_) {
        if (row_ < putRow_ || (row_ == putRow_ && col_ <= putCol_)) ordered_ = false;
        sheet_.rows_.push_back({row_, uint32_t(cells.size())});
    }
    cells.push_back({col_, std::move(text)});
    putRow_ = row_;
    putCol_ = col_;
    sheet_.rowCount_ = std::max(sheet_.rowCount_, row_ + 1);
    sheet_.columnCount_ = std::max(sheet_.columnCount_, col_ + 1);
}

// Cells that came out of order (a writer that went back): sorted by row and column, the last of a
// position winning, as if each had been put in its place.
void SheetBuilder::sortCells() {
    struct Placed {
        int row;
        uint32_t at; // in reading order
    };
    auto &cells = sheet_.cells_;
    auto &rows = sheet_.rows_;
    std::vector<Placed> order;
    order.reserve(cells.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const uint32_t end = r + 1 < rows.size() ? rows[r + 1].first : uint32_t(cells.size());
        for (uint32_t i = rows[r].first; i < end; ++i) order.push_back({rows[r].index, i});
    }
    std::stable_sort(order.begin(), order.end(), [&](const Placed &a, const Placed &b) {
        return a.row != b.row ? a.row < b.row : cells[a.at].column < cells[b.at].column;
    });
    std::vector<Cell> sorted;
    std::vector<Sheet::RowStart> starts;
    sorted.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Placed &p = order[i];
        if (i + 1 < order.size() && order[i + 1].row == p.row && cells[order[i + 1].at].column == cells[p.at].column)
            continue; // a later cell takes this position
        if (starts.empty() || starts.back().index != p.row) starts.push_back({p.row, uint32_t(sorted.size())});
        sorted.push_back(std::move(cells[p.at]));
    }
    cells = std::move(sorted);
    rows = std::move(starts);
}

Sheet SheetBuilder::finish() {
    if (!ordered_) sortCells();
    return std::move(sheet_);
}

} // namespace tillora::xlsx

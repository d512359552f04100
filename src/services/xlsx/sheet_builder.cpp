/*
 * Turns a sheet part's rows and cells, fed in reading order, into a Sheet: beginRow and beginCell
 * fix the position from the references or, without one, from the previous position, then put or
 * putShared stores a text or a shared-string reference there. place appends to the sheet's cells
 * and row starts, checks the workbook's remaining cell and byte budgets taken from SheetContext,
 * and notes when a position does not follow the previous one, so that finish sorts the sheet once.
 * columnOf, sharedRef and cellText turn a cell's reference, type and value into a column and a
 * text.
 */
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
        // Letters count in base 26 with A as 1: "B12" gives 2, "AA3" gives 27 and "XFD" 16384,
        // each less one for a 0-based column.
        if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
        else break;
        // A fourth letter already passes the last column; kMaxColumns stands for "too far", which
        // beginCell rejects.
        if (++letters > 3) return kMaxColumns;
    }
    // No leading letter gives -1, which beginCell takes as the next column.
    return letters == 0 ? -1 : col - 1;
}

TextStore::Ref sharedRef(QStringView value, const SheetContext &ctx, const QString &part) {
    // A shared-string cell without an index is an empty cell, as programs write in lists.
    const QStringView trimmed = value.trimmed();
    if (trimmed.isEmpty()) return {};
    bool ok = false;
    const qint64 index = trimmed.toLongLong(&ok);
    // The index must fall within the shared table; a malformed or out-of-range one throws naming
    // the part.
    if (!ok || index < 0 || index >= qint64(ctx.sharedStrings.size()))
        fail(QStringLiteral("%1 refers to shared string %2, which does not exist").arg(part, value.toString()));
    return ctx.sharedStrings.ref(size_t(index));
}

QString cellText(QStringView type, const QString &value, int style, const SheetContext &ctx, const QString &part) {
    if (type == u"s") {
        const TextStore::Ref ref = sharedRef(value, ctx, part);
        return ref.size == 0 ? QString() : ctx.sharedStrings.store()->text(ref);
    }
    // "1" or "true" in any case reads TRUE; any other value, empty included, reads FALSE.
    if (type == u"b") return value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("TRUE")
                                 : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr") return decodeEscapes(value);
    if (type == u"e") return value;
    if (type == u"d") {
        QString iso = value.trimmed();
        // "2024-03-01T00:00:00Z" loses its "Z" and then its midnight, leaving "2024-03-01"; a time
        // of day other than midnight stays.
        if (iso.endsWith(u'Z')) iso.chop(1);
        if (iso.endsWith(QStringLiteral("T00:00:00"))) iso.chop(9);
        return iso;
    }
    if (value.isEmpty()) return value;
    // A style index that is negative or past dateStyles counts as no date style, so the value is
    // written as a number.
    if (style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)]) {
        // A value that does not parse as a number falls through to numberCellText.
        if (const auto serial = parseDouble(value)) return serialDateText(*serial, ctx.date1904);
    }
    return numberCellText(value);
}

SheetBuilder::SheetBuilder(const QString &name, const QString &part, const SheetContext &ctx, qsizetype partBytes)
    : sheet_(name), part_(part), maxCells_(ctx.cellsLeft), maxBytes_(ctx.bytesLeft) {
    sheet_.shared_ = ctx.sharedStrings.store();
    // No cell takes less than 15 bytes of markup ("<c><v>7</v></c>"): room for as many as the part
    // can hold, given back at finish() when a product list's 50 bytes a cell leave it unused.
    const int64_t guess = std::clamp<int64_t>(partBytes / 15, 0, std::max<int64_t>(maxCells_, 0));
    sheet_.cells_.reserve(size_t(std::min<int64_t>(guess, std::max<int64_t>(maxBytes_, 0) / int64_t(sizeof(Sheet::StoredCell)))));
}

void SheetBuilder::beginRow(int n, bool ok) {
    // The r attribute is 1-based; a row without one follows the previous row.
    row_ = ok ? n - 1 : row_ + 1;
    // -1 so that the first cell without a reference lands in column 0.
    col_ = -1;
    if (row_ < 0 || row_ >= kMaxRows) fail(QStringLiteral("%1 has a row outside the sheet").arg(part_));
}

void SheetBuilder::beginCell(int refCol) {
    col_ = refCol >= 0 ? refCol : col_ + 1;
    // A cell before any row has been begun goes into row 0.
    if (row_ < 0) row_ = 0;
    if (col_ >= kMaxColumns) fail(QStringLiteral("%1 has a cell outside the sheet").arg(part_));
}

void SheetBuilder::put(QStringView text) {
    // The cap counts this sheet's cells against what the workbook has left for it.
    if (int64_t(sheet_.cells_.size()) >= maxCells_) failTooLarge();
    place(uint32_t(col_), sheet_.texts_.add(text));
}

void SheetBuilder::putShared(TextStore::Ref ref) {
    if (int64_t(sheet_.cells_.size()) >= maxCells_) failTooLarge();
    place(uint32_t(col_) | Sheet::kShared, ref);
}

void SheetBuilder::place(uint32_t column, TextStore::Ref text) {
    auto &cells = sheet_.cells_;
    // A new row start is recorded when the row changes or the column does not advance, so a row
    // seen twice gets two starts that sortCells later merges.
    if (row_ != putRow_ || col_ <= putCol_) {
        // Only a step back in row, or a column at or before the last one in the same row, makes
        // the cells unordered.
        if (row_ < putRow_ || (row_ == putRow_ && col_ <= putCol_)) ordered_ = false;
        sheet_.rows_.push_back({row_, uint32_t(cells.size())});
    }
    cells.push_back({column, text});
    // What the sheet holds (grown blocks included) against the workbook's budget.
    if (sheet_.bytes() > maxBytes_) failTooLarge();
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
    const auto column = [&](uint32_t at) { return sheet_.columnAt(at); };
    // The sort is stable, so cells of one position keep their reading order and the last of them
    // comes last.
    std::stable_sort(order.begin(), order.end(), [&](const Placed &a, const Placed &b) {
        return a.row != b.row ? a.row < b.row : column(a.at) < column(b.at);
    });
    std::vector<Sheet::StoredCell> sorted;
    std::vector<Sheet::RowStart> starts;
    sorted.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Placed &p = order[i];
        // Of two "y" and "x" put at row 2, column 1 in that order, only "x", the later, is kept.
        if (i + 1 < order.size() && order[i + 1].row == p.row && column(order[i + 1].at) == column(p.at))
            continue; // a later cell takes this position
        if (starts.empty() || starts.back().index != p.row) starts.push_back({p.row, uint32_t(sorted.size())});
        sorted.push_back(cells[p.at]);
    }
    cells = std::move(sorted);
    rows = std::move(starts);
}

Sheet SheetBuilder::finish() {
    if (!ordered_) sortCells();
    auto &cells = sheet_.cells_;
    // Unused room above 1 MB is given back; smaller slack stays to spare a copy of the cells.
    if ((cells.capacity() - cells.size()) * sizeof(Sheet::StoredCell) > (1u << 20)) cells.shrink_to_fit();
    return std::move(sheet_);
}

} // namespace tillora::xlsx

/*
 * Reads cells back out of a Sheet's compact store: cells_ holds every present cell row by row and
 * column by column, rows_ marks where each row with cells starts, and a cell's text is in the
 * sheet's own TextStore or, when kShared is set on its column, in the shared table. row() finds a
 * row's slice of cells_, and SheetRow looks up positions within that slice through columnAt and
 * textAt.
 */
#include "services/xlsx/sheet.h"

#include <algorithm>

namespace tillora::xlsx {

QString Sheet::textAt(uint32_t at) const {
    const StoredCell &c = cells_[at];
    return (c.column & kShared) ? shared_->text(c.text) : texts_.text(c.text);
}

Cell SheetRow::Iterator::operator*() const { return {sheet_->columnAt(at_), sheet_->textAt(at_)}; }

QString SheetRow::operator[](int column) const {
    if (column < 0 || !sheet_) return {};
    // Most rows hold every position up to their last cell.
    if (uint32_t(column) < last_ - first_ && sheet_->columnAt(first_ + uint32_t(column)) == column)
        return sheet_->textAt(first_ + uint32_t(column));
    // Lower bound on column over the row's slice, which is sorted by column; a gap or a position
    // past the last cell ends at a different column or at last_ and reads "".
    uint32_t lo = first_, hi = last_;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (sheet_->columnAt(mid) < column) lo = mid + 1;
        else hi = mid;
    }
    return lo != last_ && sheet_->columnAt(lo) == column ? sheet_->textAt(lo) : QString();
}

std::vector<QString> SheetRow::texts() const {
    // Every present column is below the sheet's columnCount_, the width given to each row, so each
    // index fits.
    std::vector<QString> out(static_cast<size_t>(width_));
    for (const Cell c : *this) out[size_t(c.column)] = c.text;
    return out;
}

Sheet Sheet::fromRows(QString name, const std::vector<std::vector<QString>> &rows) {
    Sheet sheet(std::move(name));
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) continue;
        // Rows {"a"}, {}, {"b", "c"} give starts {0, 0} and {2, 1}, rowCount 3 and columnCount 2;
        // an empty inner vector adds no start.
        sheet.rows_.push_back({int(r), uint32_t(sheet.cells_.size())});
        for (size_t c = 0; c < rows[r].size(); ++c) sheet.cells_.push_back({uint32_t(c), sheet.texts_.add(rows[r][c])});
        sheet.rowCount_ = int(r) + 1;
        sheet.columnCount_ = std::max(sheet.columnCount_, int(rows[r].size()));
    }
    return sheet;
}

SheetRow Sheet::row(int index) const {
    if (index < 0 || index >= rowCount_) return {};
    size_t at = size_t(index);
    // Most sheets hold a cell in every row.
    if (at >= rows_.size() || rows_[at].index != index) {
        const auto found = std::lower_bound(rows_.begin(), rows_.end(), index,
                                            [](const RowStart &r, int i) { return r.index < i; });
        // A row inside the area without cells: an empty slice still as wide as the area.
        if (found == rows_.end() || found->index != index) return {this, 0, 0, columnCount_};
        at = size_t(found - rows_.begin());
    }
    const uint32_t last = at + 1 < rows_.size() ? rows_[at + 1].first : uint32_t(cells_.size());
    return {this, rows_[at].first, last, columnCount_};
}

int64_t Sheet::bytes() const {
    // Capacities, not sizes, so room reserved but unused counts against the budget too.
    return int64_t(cells_.capacity() * sizeof(StoredCell) + rows_.capacity() * sizeof(RowStart)) + texts_.bytes();
}

bool Sheet::operator==(const Sheet &other) const {
    if (name_ != other.name_ || rowCount_ != other.rowCount_ || columnCount_ != other.columnCount_ ||
        rows_ != other.rows_ || cells_.size() != other.cells_.size())
        return false;
    // Texts are compared, not where they are stored, so a shared cell equals an own cell of the
    // same text.
    for (uint32_t i = 0; i < cells_.size(); ++i)
        if (columnAt(i) != other.columnAt(i) || textAt(i) != other.textAt(i)) return false;
    return true;
}

} // namespace tillora::xlsx

#include "services/xlsx/sheet.h"

#include <algorithm>

namespace tillora::xlsx {

namespace {
const QString kNoText;
} // namespace

const QString &SheetRow::operator[](int column) const {
    if (column < 0) return kNoText;
    // Most rows hold every position up to their last cell.
    if (column < end_ - begin_ && begin_[column].column == column) return begin_[column].text;
    const Cell *at = std::lower_bound(begin_, end_, column, [](const Cell &c, int col) { return c.column < col; });
    return at != end_ && at->column == column ? at->text : kNoText;
}

std::vector<QString> SheetRow::texts() const {
    std::vector<QString> out(static_cast<size_t>(width_));
    for (const Cell &c : *this) out[size_t(c.column)] = c.text;
    return out;
}

Sheet Sheet::fromRows(QString name, const std::vector<std::vector<QString>> &rows) {
    Sheet sheet(std::move(name));
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) continue;
        sheet.rows_.push_back({int(r), uint32_t(sheet.cells_.size())});
        for (size_t c = 0; c < rows[r].size(); ++c) sheet.cells_.push_back({int(c), rows[r][c]});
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
        if (found == rows_.end() || found->index != index) return {nullptr, nullptr, columnCount_};
        at = size_t(found - rows_.begin());
    }
    const Cell *cells = cells_.data();
    const size_t last = at + 1 < rows_.size() ? rows_[at + 1].first : cells_.size();
    return {cells + rows_[at].first, cells + last, columnCount_};
}

} // namespace tillora::xlsx

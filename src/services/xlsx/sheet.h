#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace tillora::xlsx {

// A cell present in a sheet: its column (0 = A) and its text.
struct Cell {
    int column;
    QString text;
    bool operator==(const Cell &) const = default;
};

// One row of a sheet's used area. It is as wide as the area; only the cells present are held, and
// every other position reads as "". A view into its sheet: valid while the sheet lives.
class SheetRow {
public:
    SheetRow() = default;
    SheetRow(const Cell *begin, const Cell *end, int width) : begin_(begin), end_(end), width_(width) {}

    // The area's width, whatever the row holds.
    int size() const { return width_; }
    bool empty() const { return width_ == 0; }
    // The text at a position: "" for a cell not present and for a position beyond the row.
    const QString &operator[](int column) const;
    // The cells present, by column.
    const Cell *begin() const { return begin_; }
    const Cell *end() const { return end_; }

    // Every position's text; for small rows (a preview, a test).
    std::vector<QString> texts() const;

private:
    const Cell *begin_ = nullptr;
    const Cell *end_ = nullptr;
    int width_ = 0;
};

// One sheet's used area from A1 to the last row and the last column that hold a cell. A sheet
// without a cell has no rows. Memory follows the cells present, not the area: a stray cell in
// XFD1048576 makes 1,048,576 rows of 16,384 positions that hold one cell.
class Sheet {
public:
    explicit Sheet(QString name = {}) : name_(std::move(name)) {}
    // A sheet of the given rows, each text (empty or not) a cell at its position.
    static Sheet fromRows(QString name, const std::vector<std::vector<QString>> &rows);

    const QString &name() const { return name_; }
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    // Row index (from 0) of the area; an empty row past rowCount().
    SheetRow row(int index) const;
    size_t cellCount() const { return cells_.size(); }

    // The same name, area and cells.
    bool operator==(const Sheet &) const = default;

private:
    friend class SheetBuilder;
    // A row that holds cells: its index and where its cells start in cells_.
    struct RowStart {
        int index;
        uint32_t first;
        bool operator==(const RowStart &) const = default;
    };
    QString name_;
    std::vector<Cell> cells_; // row by row, each row by column
    std::vector<RowStart> rows_;
    int rowCount_ = 0;
    int columnCount_ = 0;
};

} // namespace tillora::xlsx

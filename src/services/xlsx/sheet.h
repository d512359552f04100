#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include <QString>

#include "services/xlsx/text_store.h"

namespace tillora::xlsx {

// A cell present in a sheet: its column (0 = A) and its text.
struct Cell {
    int column;
    QString text;
    bool operator==(const Cell &) const = default;
};

class Sheet;

// One row of a sheet's used area. It is as wide as the area; only the cells present are held, and
// every other position reads as "". A view into its sheet: valid while the sheet lives.
class SheetRow {
public:
    SheetRow() = default;
    SheetRow(const Sheet *sheet, uint32_t first, uint32_t last, int width)
        : sheet_(sheet), first_(first), last_(last), width_(width) {}

    // The area's width, whatever the row holds.
    int size() const { return width_; }
    bool empty() const { return width_ == 0; }
    // The text at a position: "" for a cell not present and for a position beyond the row.
    QString operator[](int column) const;

    // The cells present, by column; each is made from the sheet's compact store as it is reached.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Cell;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Cell;

        Iterator(const Sheet *sheet, uint32_t at) : sheet_(sheet), at_(at) {}
        Cell operator*() const;
        Iterator &operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator &other) const { return at_ == other.at_; }

    private:
        const Sheet *sheet_;
        uint32_t at_;
    };
    Iterator begin() const { return {sheet_, first_}; }
    Iterator end() const { return {sheet_, last_}; }

    // Every position's text; for small rows (a preview, a test).
    std::vector<QString> texts() const;

private:
    const Sheet *sheet_ = nullptr;
    uint32_t first_ = 0;
    uint32_t last_ = 0;
    int width_ = 0;
};

// One sheet's used area from A1 to the last row and the last column that hold a cell. A sheet
// without a cell has no rows. Memory follows the cells present, not the area: a stray cell in
// XFD1048576 makes 1,048,576 rows of 16,384 positions that hold one cell. A cell takes 12 bytes and
// its text its UTF-8 bytes; a shared-string cell refers to the workbook's table and copies nothing.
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
    // What the sheet holds in memory, shared strings not counted.
    int64_t bytes() const;

    // The same name, area and cell texts.
    bool operator==(const Sheet &other) const;

private:
    friend class SheetBuilder;
    friend class SheetRow;
    // A row that holds cells: its index and where its cells start in cells_.
    struct RowStart {
        int index;
        uint32_t first;
        bool operator==(const RowStart &) const = default;
    };
    // A cell: its column, with kShared set when its text is in the shared table.
    struct StoredCell {
        uint32_t column;
        TextStore::Ref text;
    };
    static constexpr uint32_t kShared = 0x80000000u;
    int columnAt(uint32_t at) const { return int(cells_[at].column & ~kShared); }
    QString textAt(uint32_t at) const;

    QString name_;
    std::vector<StoredCell> cells_; // row by row, each row by column
    std::vector<RowStart> rows_;
    TextStore texts_;
    std::shared_ptr<const TextStore> shared_;
    int rowCount_ = 0;
    int columnCount_ = 0;
};

} // namespace tillora::xlsx

#include <functional>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/workbook_reader.h"
#include "support/workbook_writers.h"

using namespace tillora;
using test::TestRow;
using test::TestSheet;

namespace {

// A sheet of a header and `rows` product rows.
TestSheet productSheet(const QString &name, int rows) {
    TestSheet sheet{name, {{QString("Name"), QString("Price"), QString("Qty")}}};
    sheet.rows.reserve(size_t(rows) + 1);
    for (int r = 0; r < rows; ++r)
        sheet.rows.push_back({QString("Item %1 of %2").arg(r).arg(name), double(r) / 4, qint64(r)});
    return sheet;
}

// Row 1 of the first sheet that holds a cell, as a whole read gives it.
std::vector<xlsx::Cell> wholeReadHeader(const xlsx::Workbook &book) {
    for (const xlsx::Sheet &sheet : book.sheets)
        if (sheet.cellCount() > 0) return {sheet.row(0).begin(), sheet.row(0).end()};
    return {};
}

} // namespace

// The header row is what a whole read gives as row 1 of the first sheet with cells, read from that
// sheet alone, one row deep, with only the shared strings it uses.
TEST(XlsxHeaderRowTest, ReadsOnlyTheFirstRowOfTheFirstSheetWithCells) {
    const TestSheet empty{"Empty", {}}, alsoEmpty{"Also empty", {}};
    struct Case {
        const char *what;
        std::vector<TestSheet> sheets;
        QString sheet;
        int sheetsRead;
        int rowsRead;
    };
    const TestSheet lowStart{"Low", {{}, {}, {QString("name"), QString("price")}, {QString("Tea"), 2.5}}};
    const std::vector<Case> cases{
        {"several large sheets",
         {productSheet("A", 5000), productSheet("B", 5000), productSheet("C", 5000), productSheet("D", 5000)},
         "A", 1, 1},
        {"an empty sheet first", {empty, productSheet("B", 100)}, "B", 2, 1},
        {"cells below row 1", {lowStart}, "Low", 1, 1},
        {"no cells at all", {empty, alsoEmpty}, "", 2, 0},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        for (const auto &[writer, write] :
             std::vector<std::pair<const char *, std::function<void(const QString &, const std::vector<TestSheet> &)>>>{
                 {"xlsxwriter", test::writeWithXlsxwriter}, {"openpyxl", test::writeWithOpenpyxl}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer);
            const QString path = dir.filePath(QString("%1-%2.xlsx").arg(c.what, writer));
            write(path, c.sheets);
            const xlsx::HeaderRow header = xlsx::readHeaderRowFile(path);
            EXPECT_EQ(header.sheet, c.sheet);
            EXPECT_EQ(header.sheetsRead, c.sheetsRead);
            EXPECT_EQ(header.rowsRead, c.rowsRead);
            EXPECT_EQ(header.cells, wholeReadHeader(xlsx::readWorkbookFile(path)));
            // No more shared strings than the row has cells (none from the rows below).
            EXPECT_LE(header.sharedStringsRead, int64_t(header.cells.size()));
        }
    }
}

TEST(XlsxHeaderRowTest, AFileThatIsNoWorkbookFailsAsAWholeReadDoes) {
    EXPECT_THROW(xlsx::readHeaderRow(QByteArray("not a zip")), xlsx::XlsxError);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.xlsx");
    test::writeZip(path, {{"xl/other.xml", "<other/>"}}); // no workbook part
    EXPECT_THROW(xlsx::readHeaderRowFile(path), xlsx::XlsxError);
    EXPECT_THROW(xlsx::readHeaderRowFile(dir.filePath("missing.xlsx")), xlsx::XlsxError);
}

/*
 * Holds the column preview to what a whole workbook read gives. readHeaderRow and
 * readHeaderRowFile must return the same first row of cells as readWorkbookFile, while reading
 * only the first sheet with cells, one row of it, and the shared strings that row names. The
 * lower-level walks previewFirstRow and previewSharedStrings are fed parts in pieces of several
 * sizes and compared with parseSheet and readSharedStringTable on the same bytes. Workbooks come
 * from two writer libraries and from hand-built zips, and broken input must raise XlsxError from
 * the preview just as it does from a whole read.
 */
#include <functional>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/sheet_readers.h"
#include "services/xlsx/workbook_reader.h"
#include "support/workbook_writers.h"

using namespace tillora;
using test::TestRow;
using test::TestSheet;

namespace {

// A sheet of a header and `rows` product rows.
TestSheet productSheet(const QString &name, int rows) {
    // Row 0 is the header, and product row r holds a text, a double price of r / 4 and an integer
    // quantity, so r = 2 gives 0.5 and 2.
    TestSheet sheet{name, {{QString("Name"), QString("Price"), QString("Qty")}}};
    sheet.rows.reserve(size_t(rows) + 1);
    for (int r = 0; r < rows; ++r)
        sheet.rows.push_back({QString("Item %1 of %2").arg(r).arg(name), double(r) / 4, qint64(r)});
    return sheet;
}

// Row 1 of the first sheet that holds a cell, as a whole read gives it.
std::vector<xlsx::Cell> wholeReadHeader(const xlsx::Workbook &book) {
    // Sheets without cells are skipped; if no sheet has any, the header is empty, as in the
    // no-cells case.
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
    // Two empty rows push the first cells down to the third row of the sheet.
    const TestSheet lowStart{"Low", {{}, {}, {QString("name"), QString("price")}, {QString("Tea"), 2.5}}};
    // For four sheets of 5000 rows only sheet A and one row of it are read. An empty first sheet
    // makes two sheets read, and a book without cells names no sheet and reads no row.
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
        // Each case is written by both xlsxwriter and openpyxl, so the preview meets the markup of
        // each.
        for (const auto &[writer, write] :
             std::vector<std::pair<const char *, std::function<void(const QString &, const std::vector<TestSheet> &)>>>{
                 {"xlsxwriter", test::writeWithXlsxwriter}, {"openpyxl", test::writeWithOpenpyxl}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer);
            // The writer's name in the file name keeps the two files of a case apart.
            const QString path = dir.filePath(QString("%1-%2.xlsx").arg(c.what, writer));
            write(path, c.sheets);
            const xlsx::HeaderRow header = xlsx::readHeaderRowFile(path);
            EXPECT_EQ(header.sheet, c.sheet);
            EXPECT_EQ(header.sheetsRead, c.sheetsRead);
            EXPECT_EQ(header.rowsRead, c.rowsRead);
            // The header must equal row 0 of the first sheet with cells in a whole read of the
            // same file.
            EXPECT_EQ(header.cells, wholeReadHeader(xlsx::readWorkbookFile(path)));
            // No more shared strings than the row has cells (none from the rows below).
            EXPECT_LE(header.sharedStringsRead, int64_t(header.cells.size()));
        }
    }
}

TEST(XlsxHeaderRowTest, AFileThatIsNoWorkbookFailsAsAWholeReadDoes) {
    // Bytes that are not a zip already fail in the in-memory form.
    EXPECT_THROW(xlsx::readHeaderRow(QByteArray("not a zip")), xlsx::XlsxError);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.xlsx");
    test::writeZip(path, {{"xl/other.xml", "<other/>"}}); // no workbook part
    EXPECT_THROW(xlsx::readHeaderRowFile(path), xlsx::XlsxError);
    // A path with no file behind it fails the same way.
    EXPECT_THROW(xlsx::readHeaderRowFile(dir.filePath("missing.xlsx")), xlsx::XlsxError);
}

// The preview walks a part in pieces of any size, a tag or a row cut anywhere between two, and
// finds the row a whole parse of the part finds first among the rows that hold a cell.
TEST(XlsxHeaderRowTest, ThePreviewWalkFindsTheFirstRowWithCellsWhereverThePiecesAreCut) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Each part sets a trap for a byte walk: a close tag inside a comment or CDATA, a > inside a
    // quoted attribute, a namespace prefix, rows without an r attribute, or megabytes of padding
    // before the first row.
    const struct {
        const char *what;
        QByteArray part;
        int row; // -1: no row holds a cell
    } cases[] = {
        {"elements before the rows", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                                         "><dimension ref=\"A1\"/><sheetViews><sheetView/></sheetViews><sheetData>"
                                         "<row r=\"1\"><c t=\"inlineStr\"><is><t>name</t></is></c></row></sheetData></worksheet>",
         0},
        {"empty rows first", "<worksheet " + ns + "><sheetData><row r=\"1\"/><row r=\"2\"></row><row r=\"3\"><c r=\"A3\"/></row>"
                             "<row r=\"4\"><c r=\"B4\"><v>5</v></c></row></sheetData></worksheet>",
         3},
        {"rows without numbers", "<worksheet " + ns + "><sheetData><row/><row><c><v>1</v></c><c><v>2</v></c></row></sheetData></worksheet>", 1},
        {"a prefix, a comment and CDATA", "\xEF\xBB\xBF<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                          "<!-- </x:row> --><x:sheetData><x:row r=\"2\"><!-- </x:row> -->"
                                          "<x:c t=\"inlineStr\"><x:is><x:t><![CDATA[a</x:row>b]]></x:t></x:is></x:c></x:row>"
                                          "</x:sheetData></x:worksheet>",
         1},
        {"a quoted >", "<worksheet " + ns + "><sheetData><row r=\"1\" x=\"a>b\"><c t=\"inlineStr\"><is><t>q</t></is></c></row></sheetData></worksheet>", 0},
        {"padded", "<worksheet " + ns + ">" + QByteArray(3 << 20, ' ') + "<sheetData>" + QByteArray(1 << 20, '\n') +
                       "<row r=\"7\"><c><v>1</v></c></row></sheetData></worksheet>",
         6},
        {"no cells", "<worksheet " + ns + "><sheetData><row r=\"1\"/></sheetData></worksheet>", -1},
        {"no sheetData", "<worksheet " + ns + "/>", -1},
    };
    for (const auto &c : cases) {
        // The expected cells come from a whole parse, as the first row whose cell range is not
        // empty.
        const xlsx::Sheet whole = xlsx::parseSheet(c.part, "S", "p", xlsx::SheetContext());
        std::vector<xlsx::Cell> expected;
        for (int r = 0; r < whole.rowCount() && expected.empty(); ++r)
            if (whole.row(r).begin() != whole.row(r).end()) expected = {whole.row(r).begin(), whole.row(r).end()};
        // Pieces of 1 and 7 bytes cut through tags, attributes and comments. 65536 is far smaller
        // than the padded case's 3 << 20 spaces, and the last size hands over the whole part at
        // once.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(65536), c.part.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            const xlsx::FirstRowCells found = xlsx::previewFirstRow(c.part, "p", xlsx::SheetContext(), piece);
            // found.row is zero-based, so r="7" is found as 6. In the empty-rows case the answer
            // is 3, because the valueless cell of the third row does not count.
            EXPECT_EQ(found.row, c.row);
            EXPECT_EQ(found.cells, expected);
        }
    }
}

namespace {

// A workbook of one sheet whose row 1 is `row`, with the shared-string part `sst` as written.
void writeSharedStringBook(const QString &path, const QByteArray &row, const QByteArray &sst) {
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The relationships tie the workbook to sheet1.xml and to the shared-string part; between
    // cases only the row and the table text change.
    test::writeZip(path, {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheets>"
                            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                       "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + row + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", sst},
    });
}

// What a read gives: the row's texts, or the reason it refuses.
template <typename Read>
QStringList outcomeOf(Read read) {
    // An error becomes a one-line outcome, so a preview and a whole read can be compared even when
    // both refuse, message included.
    try {
        QStringList texts;
        for (const xlsx::Cell &c : read()) texts << QString::number(c.column) + "=" + c.text;
        return texts;
    } catch (const xlsx::XlsxError &e) {
        return {QString("error: ") + e.what()};
    }
}

} // namespace

// The preview reads of the shared strings only those its row names, up to the highest of them, in
// whatever markup the table is written, and gives what a whole read gives, refusals included.
TEST(XlsxHeaderRowTest, ThePreviewTakesOnlyTheNamedSharedStringsAndReadsThemAsAWholeReadDoes) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    QByteArray many;
    // With two thousand entries, naming entry 1500 shows whether the preview keeps entries it was
    // not asked for.
    for (int i = 0; i < 2000; ++i) many += "<si><t>entry " + QByteArray::number(i) + "</t></si>";
    // Builds row 1 from shared-string indexes written exactly as given, and closes it with an
    // inline price cell.
    const auto cells = [](std::initializer_list<const char *> indexes) {
        QByteArray row = "<row r=\"1\">";
        for (const char *i : indexes) row += QByteArray("<c t=\"s\"><v>") + i + "</v></c>";
        return row + "<c t=\"inlineStr\"><is><t>price</t></is></c></row>";
    };
    // The index " 3 " keeps its spaces and still counts as one of the two entries held, and entry
    // 7 named twice is held once.
    const struct {
        const char *what;
        QByteArray row;
        QByteArray sst;
        // A negative count leaves sharedStringsRead unchecked; only agreement with the whole read
        // is tested.
        int64_t held; // entries the preview keeps
    } cases[] = {
        {"two of many, out of order", cells({"1500", " 3 "}), "<sst " + ns + ">" + many + "</sst>", 2},
        {"one named twice", cells({"7", "7"}), "<sst " + ns + ">" + many + "</sst>", 1},
        {"a prefix, comments, CDATA and runs",
         cells({"0", "2"}),
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<!-- <x:si><x:t>no</x:t></x:si> --><x:si><x:t><![CDATA[a</x:si><b>]]></x:t></x:si><x:si/>"
         "<x:si><x:r><x:t>bold </x:t></x:r><x:r><x:t xml:space=\"preserve\">and &amp; plain</x:t></x:r>"
         "<x:rPh><x:t>phonetic</x:t></x:rPh></x:si></x:sst>",
         2},
        {"an empty entry named", cells({"1"}), "<sst " + ns + "><si><t>a</t></si><si/><si><t>c</t></si></sst>", 1},
        {"escapes", cells({"0"}), "<sst " + ns + "><si><t>_x0041__xD83D__xDE00__xD800_</t></si></sst>", 1},
        {"an index past the table", cells({"1", "5"}), "<sst " + ns + "><si><t>a</t></si><si><t>b</t></si></sst>", -1},
        {"an index that is no number", cells({"x"}), "<sst " + ns + "><si><t>a</t></si></sst>", -1},
        {"another encoding", cells({"1"}),
         [] {
             const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                                 "spreadsheetml/2006/main\"><si><t>a</t></si><si><t>b</t></si></sst>";
             return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
         }(),
         -1},
        {"an entry below another element", cells({"0"}), "<sst " + ns + "><extLst><si><t>deep</t></si></extLst></sst>", -1},
        {"damage in a named entry", cells({"0"}), "<sst " + ns + "><si><t>a</b></si></sst>", -1},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("book.xlsx");
        writeSharedStringBook(path, c.row, c.sst);
        const QStringList whole = outcomeOf([&] { return wholeReadHeader(xlsx::readWorkbookFile(path)); });
        // Both reads open the same file, so any difference comes from how each one reads it.
        const QStringList preview = outcomeOf([&] { return xlsx::readHeaderRowFile(path).cells; });
        EXPECT_EQ(preview, whole);
        if (c.held >= 0) {
            EXPECT_EQ(xlsx::readHeaderRowFile(path).sharedStringsRead, c.held);
        }
    }
}

// The walk over the table, in pieces cut anywhere, finds each named entry a whole read of the table
// holds, with its text.
TEST(XlsxHeaderRowTest, TheSharedStringWalkFindsTheNamedEntriesWhereverThePiecesAreCut) {
    // The table has four entries. The commented-out entry does not count, and neither the quoted >
    // nor the </x:si> inside CDATA may end an entry. The empty <x:si/> is entry 2.
    const QByteArray sst = "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\">"
                           "<x:si><x:t>first</x:t></x:si><!-- <x:si/> --><x:si a='>'><x:t>se&lt;cond</x:t></x:si>"
                           "<x:si/><x:si><x:r><x:t><![CDATA[</x:si>]]></x:t></x:r></x:si></x:sst>";
    const xlsx::SharedStrings whole = xlsx::readSharedStringTable(sst, "s");
    ASSERT_EQ(whole.size(), 4u);
    // Index 9 lies past the four entries, so it is left out of the result rather than raising an
    // error.
    for (const std::vector<int64_t> &named : std::vector<std::vector<int64_t>>{{0}, {1, 3}, {0, 1, 2, 3}, {2, 9}}) {
        // Pieces of 1 and 5 bytes cut through names, entities and the CDATA marker.
        for (const qsizetype piece : {qsizetype(1), qsizetype(5), qsizetype(64), sst.size()}) {
            SCOPED_TRACE(std::to_string(named.back()) + " in pieces of " + std::to_string(piece));
            std::vector<std::pair<int64_t, QString>> expected;
            for (int64_t i : named)
                if (size_t(i) < whole.size()) expected.emplace_back(i, whole[size_t(i)]);
            EXPECT_EQ(xlsx::previewSharedStrings(sst, named, piece), expected);
        }
    }
}

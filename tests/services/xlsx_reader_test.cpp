/*
 * Tests the xlsx reader end to end. Each test builds a workbook, either with the writers from the
 * test support code or as hand-made zip parts from handMade, and reads it with readWorkbookFile.
 * It then compares the sheet texts, or the refusal reason, with what a spreadsheet shows. Each
 * test gets its own temporary directory from the fixture, so files of the same name in different
 * tests never meet. Several tests index into handMade's part list, so changing its part order
 * shifts those indices. The free tests at the end check the escape decoders and the number
 * formatting directly.
 */
#include <string>
#include <tuple>

#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/workbook_reader.h"
#include "support/workbook_writers.h"

namespace tillora {
namespace {

using test::TestCell;
using test::TestRow;
using test::TestSheet;
using xlsx::readWorkbookFile;
using xlsx::Sheet;
using xlsx::Workbook;
using xlsx::XlsxError;
using Rows = std::vector<std::vector<QString>>;

// Turns a UTF-8 literal into a QString. The tables below wrap non-ASCII texts such as accented
// letters, symbols and emoji in it.
QString s(const char *t) { return QString::fromUtf8(t); }

// gtest makes a fresh fixture for each test, so each test has its own QTemporaryDir. That
// directory and everything written into it is removed when the test ends.
class XlsxReaderTest : public ::testing::Test {
protected:
    // Gives the path of a name inside this test's directory. The file need not exist, and the
    // missing.xlsx case relies on that.
    QString file(const QString &name) const { return dir.filePath(name); }
    // The reason readWorkbookFile gives for a file it refuses; empty when it reads the file.
    static QString refusal(const QString &path) {
        // Only XlsxError is caught. Any other exception escapes and fails the test, so each
        // refusal checked below has to arrive as that type.
        try {
            readWorkbookFile(path);
        } catch (const XlsxError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    static QByteArray readFile(const QString &path) {
        QFile f(path);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros return from the
        // enclosing function, so they only work in functions returning void. On failure the test
        // is marked failed and continues with whatever readAll gives on an unopened file.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        // This ASSERT only leaves writeFile, not the calling test, which then goes on with a file
        // that was never written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The process's resident memory now.
    static qint64 residentBytes() {
        QFile statm("/proc/self/statm");
        // Without /proc, as off Linux, every reading is 0, so a difference of two readings is 0 as
        // well.
        if (!statm.open(QIODevice::ReadOnly)) return 0;
        // statm holds page counts, and its second field is the resident set. It is multiplied by
        // the page size to give bytes. If the field is missing, value(1) yields an empty array and
        // the result is 0.
        return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
    }
    QTemporaryDir dir;
};

// The minimal parts of a workbook around one sheet part, as a tool other than our writers lays them out.
std::vector<std::pair<QString, QByteArray>> handMade(const QByteArray &sheetXml, const QByteArray &sharedXml = {},
                                                     const QByteArray &stylesXml = {}, bool strict = false) {
    // Strict selects the ISO strict namespace for both the spreadsheet markup and the relationship
    // types. The package relationship namespace stays the same in both modes.
    const QByteArray ns = strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                                 : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                                  : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The Data target is absolute and differs in case from its entry xl/worksheets/data.xml. The
    // First target walks through '..' from the xl folder. The reader has to resolve both to find
    // the parts, and the relationships are listed out of workbook order.
    QByteArray wbRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"/XL/Worksheets/Data.xml\"/>"
                        "<Relationship Id=\"rId3\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/../worksheets/first.xml\"/>";
    // Shared strings and styles are only linked and packed when given, so a caller passing neither
    // gets exactly six parts.
    if (!sharedXml.isEmpty()) wbRels += "<Relationship Id=\"rId9\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>";
    if (!stylesXml.isEmpty()) wbRels += "<Relationship Id=\"rId10\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    wbRels += "</Relationships>";
    // Part indices used by the tests are: 0 content types, 1 package relationships, 2 workbook, 3
    // workbook relationships, 4 the empty First sheet, 5 the Data sheet, then strings and styles
    // in that order when present. The workbook binds its namespace to the prefix x and lists
    // First, sheetId 2, before Data, sheetId 1.
    std::vector<std::pair<QString, QByteArray>> parts{
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/book.xml\"/></Relationships>"},
        {"xl/book.xml", "<?xml version=\"1.0\"?><x:workbook xmlns:x=\"" + ns + "\" xmlns:r=\"" + rel + "\"><x:sheets>"
                        "<x:sheet name=\"First\" sheetId=\"2\" r:id=\"rId3\"/><x:sheet name=\"Data\" sheetId=\"1\" r:id=\"rId7\"/>"
                        "</x:sheets></x:workbook>"},
        {"xl/_rels/book.xml.rels", wbRels},
        {"xl/worksheets/first.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData/></worksheet>"},
        {"xl/worksheets/data.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheetXml + "</sheetData></worksheet>"},
    };
    if (!sharedXml.isEmpty()) parts.push_back({"xl/strings.xml", "<sst xmlns=\"" + ns + "\">" + sharedXml + "</sst>"});
    if (!stylesXml.isEmpty()) parts.push_back({"xl/styles.xml", "<styleSheet xmlns=\"" + ns + "\">" + stylesXml + "</styleSheet>"});
    return parts;
}

TEST_F(XlsxReaderTest, BothWritersGiveTheSameTextsPaddedToTheUsedArea) {
    const std::vector<TestSheet> sheets{
        {"Zeta", {{s("Name"), s("Price"), s("Barcode"), s("Stock")},
                  {s("Milk"), 5.0, qint64(6291041500213), qint64(1000000)},
                  {},
                  {s("  Tea "), 12.25, s("00123"), TestCell{}, true},
                  {s("Ünïcode ☕"), -0.1, 1e-7, false}}},
        {"Alpha", {{TestCell{}, TestCell{}, s("only C1")}}},
        {"Empty", {}},
    };
    // Every row is padded to five columns, the width of the widest row: the Tea row with its
    // boolean in E. The empty third row stays as a row of blanks because later rows follow it.
    // Numbers read in plain notation: the barcode with all its digits, 1e-7 as 0.0000001 and 5.0
    // as 5.
    const Rows zeta{{"Name", "Price", "Barcode", "Stock", ""},
                    {"Milk", "5", "6291041500213", "1000000", ""},
                    {"", "", "", "", ""},
                    {"  Tea ", "12.25", "00123", "", "TRUE"},
                    {"Ünïcode ☕", "-0.1", "0.0000001", "FALSE", ""}};
    test::writeWithOpenpyxl(file("openpyxl.xlsx"), sheets);
    test::writeWithXlsxwriter(file("xlsxwriter.xlsx"), sheets);
    // Both files must read to the same texts, so differences in how the two writers lay out cells,
    // strings or styles must not change the result.
    for (const QString name : {"openpyxl.xlsx", "xlsxwriter.xlsx"}) {
        SCOPED_TRACE(name.toStdString());
        const Workbook wb = readWorkbookFile(file(name));
        // Sheets come back in workbook order, Zeta before Alpha, not sorted by name.
        ASSERT_EQ(wb.sheets.size(), 3u);
        EXPECT_EQ(wb.sheets[0].name(), "Zeta");
        EXPECT_EQ(test::denseRows(wb.sheets[0]), zeta);
        EXPECT_EQ(wb.sheets[1].name(), "Alpha");
        // Alpha holds only C1, yet A1 and B1 are part of its area and read as blanks.
        EXPECT_EQ(test::denseRows(wb.sheets[1]), (Rows{{"", "", "only C1"}}));
        // A sheet with no rows has an empty area, so denseRows gives no rows at all.
        EXPECT_TRUE(test::denseRows(wb.sheets[2]).empty());
    }
}

TEST_F(XlsxReaderTest, ReadsPartsThroughRelationshipsInBothNamespacesWithoutReferences) {
    // Rows and cells without r follow the one before; rich runs join, phonetic runs do not count.
    const QByteArray sheet =
        "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c r=\"E1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t xml:space=\"preserve\"> line</t></r></is></c></row>"
        "<row r=\"3\"><c><f>1+1</f><v>2</v></c><c t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c t=\"b\"><v>1</v></c><c t=\"d\"><v>2024-03-01T00:00:00</v></c><c s=\"1\"><v>45352.5</v></c><c s=\"2\"><v>45352</v></c>"
        "<c s=\"3\"><v>1.5E+3</v></c></row>";
    const QByteArray shared = "<si><t>plain</t></si><si><r><t>ri</t></r><r><rPr/><t>ch</t></r><rPh><t>ふり</t></rPh></si>";
    const QByteArray styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/><numFmt numFmtId=\"165\" formatCode=\"#,##0.00 &quot;day&quot;\"/></numFmts>"
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs>";
    // There are eight columns, A to H, from the third row, and row 2 is absent from the markup yet
    // inside the area. In row 1, the first two cells take A and B, then E1 is placed by its
    // reference. Shared string 1 joins its runs into "rich" without the phonetic run. In row 3,
    // formula cells give their cached values, and the d cell is an ISO date that reads without its
    // midnight time. Style 1, built-in format 22, keeps the half day as T12:00:00. Style 3 has d
    // only inside quotes, so 1.5E+3 stays a number, 1500.
    const Rows expected{{"plain", "rich", "", "", "in line", "", "", ""},
                        {"", "", "", "", "", "", "", ""},
                        {"2", "ab", "#DIV/0!", "TRUE", "2024-03-01", "2024-03-01T12:00:00", "2024-03-01", "1500"}};
    // The same parts are checked under both namespace sets; only the URIs differ.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "transitional");
        test::writeZip(file("hand.xlsx"), handMade(sheet, shared, styles, strict));
        const Workbook wb = readWorkbookFile(file("hand.xlsx"));
        ASSERT_EQ(wb.sheets.size(), 2u);
        EXPECT_EQ(wb.sheets[0].name(), "First"); // workbook order, not sheet id or part name
        EXPECT_TRUE(test::denseRows(wb.sheets[0]).empty());
        EXPECT_EQ(wb.sheets[1].name(), "Data");
        EXPECT_EQ(test::denseRows(wb.sheets[1]), expected);
    }
}

TEST_F(XlsxReaderTest, ARepeatedNumberReadsByItsOwnStyleEveryTime) {
    // The same texts down a column, once as dates and once not, in either order.
    QByteArray sheet;
    // The five rows alternate styles 0 and 1, then end with style 2. Each value is therefore read
    // under the general style both before and after the date style. Style 1 is built-in format 14,
    // and style 2 is format 4.
    for (const char *style : {"0", "1", "0", "1", "2"})
        sheet += QByteArray("<row><c s=\"") + style + "\"><v>45352</v></c><c s=\"" + style +
                 "\"><v>0.75</v></c><c s=\"" + style + "\"><is><t>45352</t></is></c></row>";
    const QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/></cellXfs>";
    test::writeZip(file("repeat.xlsx"), handMade(sheet, {}, styles));
    // Under the date style, 45352 becomes 2024-03-01 and 0.75 of a day becomes 18:00:00. Style 2
    // leaves both values as plain numbers. The inline string 45352 is text and never a date,
    // whatever its style. A text cached per value, rather than per value and style, would leak a
    // date into the next general row.
    const Rows expected{{"45352", "0.75", "45352"},
                        {"2024-03-01", "18:00:00", "2024-03-01"},
                        {"45352", "0.75", "45352"},
                        {"2024-03-01", "18:00:00", "2024-03-01"},
                        {"45352", "0.75", "45352"}};
    EXPECT_EQ(test::denseRows(readWorkbookFile(file("repeat.xlsx")).sheets[1]), expected);
}

TEST_F(XlsxReaderTest, RefusesDamagedOversizedAndProtectedFilesWithAReasonAUserCanActOn) {
    // A real workbook, then cut in half, and with a byte of its largest part changed.
    std::vector<TestRow> many{{s("Name"), s("Price")}};
    // The names are scrambled by i * 7919 % 10007. For example, i = 2 gives 15838 % 10007 = 5831.
    // The sheet holds 2001 rows, the header and 2000 name and price pairs.
    for (int i = 0; i < 2000; ++i) many.push_back({QString("Item %1").arg(i * 7919 % 10007), double(i)});
    test::writeWithOpenpyxl(file("good.xlsx"), {{"S", many}});
    const QByteArray bytes = readFile(file("good.xlsx"));
    // Cutting the file in half drops the end of the zip, where its central directory sits.
    writeFile(file("truncated.xlsx"), bytes.left(bytes.size() / 2));
    QByteArray flipped = bytes;
    // A nonzero XOR mask always changes the byte, so the copy differs from the original at exactly
    // that position.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);
    writeFile(file("flipped.xlsx"), flipped);
    // Plain comma-separated text, carrying neither a zip nor a compound file signature.
    writeFile(file("notes.xlsx"), "Name,Price\nMilk,5\n");

    // Saved with a password, a spreadsheet program writes an OLE compound file holding an
    // "EncryptedPackage" stream; an old .xls workbook is such a file without it.
    const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Widens an ASCII name to UTF-16LE by following each byte with a zero byte. For example, "Ro"
    // becomes R, 0, o, 0.
    const auto utf16 = [](const char *name) {
        QByteArray out;
        for (const char *c = name; *c; ++c) out.append(*c).append('\0');
        return out;
    };
    // The two compound files differ only in the names written after Root Entry. Those names alone
    // must decide between a password-protected workbook and an old .xls.
    writeFile(file("protected.xlsx"), compound + QByteArray(504, '\0') + utf16("Root Entry") + QByteArray(108, '\0') +
                                          utf16("EncryptionInfo") + QByteArray(100, '\0') + utf16("EncryptedPackage"));
    writeFile(file("old.xlsx"), compound + QByteArray(504, '\0') + utf16("Root Entry") + QByteArray(108, '\0') + utf16("Workbook"));
    // A zip whose entries carry the encryption flag (general purpose bit 0 in both headers).
    test::writeZip(file("zipcrypto.xlsx"), handMade("<row/>"));
    QByteArray crypted = readFile(file("zipcrypto.xlsx"));
    // The flag word sits 6 bytes into each local header and 8 bytes into each central directory
    // header. Every occurrence of each signature is marked, and the search steps past the 4
    // signature bytes to find the next one.
    for (const auto &[signature, offset] : {std::pair{QByteArray("PK\x03\x04"), 6}, std::pair{QByteArray("PK\x01\x02"), 8}})
        for (qsizetype at = crypted.indexOf(signature); at >= 0; at = crypted.indexOf(signature, at + 4))
            crypted[at + offset] = char(crypted[at + offset] | 1);
    writeFile(file("zipcrypto.xlsx"), crypted);

    // 120 MB of blanks inside the sheet unpacks past the cap from a file of about 120 KB; Python
    // makes the blanks itself, as handing it 120 MB takes long.
    QString bombScript = QStringLiteral("import base64, zipfile\nwith zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n");
    // Each handMade part becomes one writestr call with its bytes in base64, so quotes and
    // newlines in the XML never meet Python's string syntax.
    for (const auto &[name, xml] : handMade("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>")) {
        QByteArray bytes = xml;
        const qsizetype at = bytes.indexOf("<sheetData>");
        const QString body = QStringLiteral("base64.b64decode('%1')").arg(QString::fromLatin1(bytes.toBase64()));
        // Only the Data sheet gets 120 << 20 = 125829120 spaces, placed right before sheetData,
        // where whitespace is allowed. The other parts are written unchanged.
        bombScript += name.endsWith("data.xml")
                          ? QStringLiteral("    z.writestr('%1', base64.b64decode('%2') + b' ' * (120 << 20) + base64.b64decode('%3'))\n")
                                .arg(name, QString::fromLatin1(bytes.left(at).toBase64()), QString::fromLatin1(bytes.mid(at).toBase64()))
                          : QStringLiteral("    z.writestr('%1', %2)\n").arg(name, body);
    }
    ASSERT_TRUE(test::runPython(bombScript, file("bomb.xlsx")));
    // The file is under 1 MiB on disk, so only its unpacked size can reach the cap.
    ASSERT_LT(QFile(file("bomb.xlsx")).size(), 1024 * 1024);

    // Larger than the cap on disk; sparse, so cheap to make.
    QFile huge(file("huge.xlsx"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The file is kMaxFileBytes + 1 bytes of zeros, one past the cap, with no zip structure at
    // all. To give the expected "too large" reason instead of "damaged", the size has to be
    // checked before the file is opened as a zip.
    ASSERT_TRUE(huge.resize(xlsx::kMaxFileBytes + 1));
    huge.close();

    // Index 3 refers into a table of only one string.
    test::writeZip(file("badindex.xlsx"), handMade("<row><c t=\"s\"><v>3</v></c></row>", "<si><t>only</t></si>"));
    // The c element is never closed.
    test::writeZip(file("badxml.xlsx"), handMade("<row><c><v>1</v></row>"));
    // Two entries of one name: which a reader takes is a guess.
    auto twice = handMade("<row><c t=\"inlineStr\"><is><t>first</t></is></c></row>");
    // Adds a second entry with the last part's name, the Data sheet, but different content.
    twice.push_back({twice.back().first, "<worksheet><sheetData/></worksheet>"});
    test::writeZip(file("twice.xlsx"), twice);
    // A sheet whose relationship is missing, and one whose part is: never left out without a word.
    auto norel = handMade("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>");
    // Renaming the relationship leaves First's r:id, rId3, pointing at nothing.
    norel[3].second.replace("Id=\"rId3\"", "Id=\"rId4\"");
    test::writeZip(file("norel.xlsx"), norel);
    auto nopart = handMade("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>");
    // Index 5 is the Data sheet part, so its relationship remains but names no entry.
    nopart.erase(nopart.begin() + 5);
    test::writeZip(file("nopart.xlsx"), nopart);

    // A reason only has to be contained in the refusal text, so damaged cases may carry more
    // detail after the colon. missing.xlsx is never written, and its case expects the operating
    // system's message.
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {
        {"truncated.xlsx", "the file is damaged: "},
        {"flipped.xlsx", "the file is damaged: "},
        {"notes.xlsx", "the file is not an .xlsx workbook: save it as .xlsx and try again"},
        {"protected.xlsx", "the workbook is password-protected: save it without a password and try again"},
        {"zipcrypto.xlsx", "the workbook is password-protected: save it without a password and try again"},
        {"old.xlsx", "the file is an old .xls workbook: save it as .xlsx and try again"},
        {"bomb.xlsx", "the workbook is too large to read: split it or save only the product sheet"},
        {"huge.xlsx", "the workbook is too large to read: split it or save only the product sheet"},
        {"norel.xlsx", "the file is damaged: sheet First has no part"},
        {"nopart.xlsx", "the file is damaged: sheet Data has no part"},
        {"badindex.xlsx", "refers to shared string 3, which does not exist"},
        {"badxml.xlsx", "the file is damaged: XL/Worksheets/Data.xml does not decode"},
        {"twice.xlsx", "the file is damaged: it holds two parts named xl/worksheets/data.xml"},
        {"missing.xlsx", "No such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString reason = refusal(file(c.file));
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        // No refusal may show a raw zip library message, whatever the damage.
        EXPECT_FALSE(reason.contains("zip error")) << reason.toStdString();
    }
    // The untouched source file reads without refusal, so each refusal above comes from what was
    // done to its copy.
    EXPECT_EQ(refusal(file("good.xlsx")), QString());
}

// A note in the last column, or a value in the last cell of the sheet, makes the area as large as
// the sheet, but only the cells present are held.
TEST_F(XlsxReaderTest, AStrayCellFarOutSpansTheAreaWithoutFillingIt) {
    // XFD is the last column, number 16384, so the header row alone spans the whole width.
    QByteArray products = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Price</t></is></c>"
                          "<c r=\"XFD1\" t=\"inlineStr\"><is><t>note</t></is></c></row>";
    // Rows 2 to 2001 have two cells each. With the three header cells, that makes 4003 cells in
    // all.
    for (int r = 2; r <= 2001; ++r)
        products += QByteArray("<row r=\"") + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                    "\" t=\"inlineStr\"><is><t>P</t></is></c><c r=\"B" + QByteArray::number(r) + "\"><v>1.5</v></c></row>";
    test::writeZip(file("note.xlsx"), handMade(products));
    // A single value in the very last cell, XFD1048576, makes an area of 1048576 rows by 16384
    // columns.
    test::writeZip(file("corner.xlsx"), handMade("<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>"));

    // Both reads fall between the two readings of resident memory. When statm is unreadable, both
    // readings are 0 and the bound is met trivially.
    const qint64 before = residentBytes();
    const Workbook note = readWorkbookFile(file("note.xlsx"));
    const Workbook corner = readWorkbookFile(file("corner.xlsx"));
    // Padding the area would take gigabytes; the cells present take well under a megabyte.
    EXPECT_LT(residentBytes() - before, 64LL * 1024 * 1024);

    const Sheet &n = note.sheets[1];
    EXPECT_EQ(n.rowCount(), 2001);
    EXPECT_EQ(n.columnCount(), 16384);
    EXPECT_EQ(n.cellCount(), 4003u);
    // A row reports the full width even where only three cells are present. Reading an absent cell
    // gives an empty text.
    EXPECT_EQ(n.row(0).size(), 16384);
    EXPECT_EQ(n.row(0)[16383], "note");
    EXPECT_EQ(n.row(0)[2], "");
    EXPECT_EQ(n.row(2000)[0], "P");
    EXPECT_EQ(n.row(2000)[1], "1.5");
    EXPECT_EQ(n.row(2000)[16383], "");
    // Index 2001 is sheet row 2002, outside the area. It gives a row of size 0 rather than
    // failing.
    EXPECT_EQ(n.row(2001).size(), 0); // past the area

    const Sheet &c = corner.sheets[1];
    EXPECT_EQ(c.rowCount(), 1048576);
    EXPECT_EQ(c.columnCount(), 16384);
    EXPECT_EQ(c.cellCount(), 1u);
    EXPECT_EQ(c.row(0).size(), 16384);
    // Iterating a row visits only the cells present, so this row yields nothing even though its
    // size is 16384.
    EXPECT_EQ(c.row(0).begin(), c.row(0).end());
    // Indices are zero-based: row 1048575, column 16383 is XFD1048576.
    EXPECT_EQ(c.row(1048575)[16383], "7");
}

// A writer that goes back (a row or a cell before the one it wrote last) still has each cell at its
// place, the later of two at one place winning.
TEST_F(XlsxReaderTest, CellsOutOfOrderLandInTheirPlaces) {
    // C3 then A3 go backwards within a row, row 1 comes after row 3, and row 3 appears twice. The
    // second C3 overwrites the first, giving 4 where 1 was written.
    test::writeZip(file("order.xlsx"),
                   handMade("<row r=\"3\"><c r=\"C3\"><v>1</v></c><c r=\"A3\"><v>2</v></c></row>"
                            "<row r=\"1\"><c r=\"B1\"><v>3</v></c></row><row r=\"3\"><c r=\"C3\"><v>4</v></c></row>"));
    EXPECT_EQ(test::denseRows(readWorkbookFile(file("order.xlsx")).sheets[1]),
              (Rows{{"", "3", ""}, {"", "", ""}, {"2", "", "4"}}));
}

// Entities of a document type expand about fourfold per level: refused before any is read.
TEST_F(XlsxReaderTest, RefusesADocumentTypeInAnyPartAtOnce) {
    // There are thirteen entities. e0 is two characters, and each later one holds four references
    // to the one before. So e12 expands to 4^12 = 16777216 copies of e0, which is 33554432
    // characters for each &e12;.
    QByteArray doctype = "<!DOCTYPE x [<!ENTITY e0 \"ha\">";
    for (int level = 1; level <= 12; ++level)
        doctype += "<!ENTITY e" + QByteArray::number(level) + " \"&e" + QByteArray::number(level - 1) + ";&e" +
                   QByteArray::number(level - 1) + ";&e" + QByteArray::number(level - 1) + ";&e" +
                   QByteArray::number(level - 1) + ";\">";
    doctype += "]>";
    const auto withDoctype = [&](QByteArray xml) {
        // A document type must follow the XML declaration. It goes after ?> when there is a
        // declaration and at the very start otherwise.
        const qsizetype root = xml.startsWith("<?xml") ? xml.indexOf("?>") + 2 : 0;
        xml.insert(root, doctype);
        // Each text element then references the largest entity. The workbook and its relationships
        // have no t element, so they carry the document type without using it, and they must still
        // be refused.
        return xml.replace("<t>", "<t>&e12;");
    };
    // The indices follow handMade's order, with shared strings at 6 because strings are given.
    for (const size_t part : {size_t(2), size_t(3), size_t(5), size_t(6)}) { // workbook, rels, sheet, shared strings
        auto parts = handMade("<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>x</t></is></c></row>", "<si><t>a</t></si>");
        parts[part].second = withDoctype(parts[part].second);
        SCOPED_TRACE(parts[part].first.toStdString());
        test::writeZip(file("doctype.xlsx"), parts);
        const QString reason = refusal(file("doctype.xlsx"));
        EXPECT_TRUE(reason.startsWith("the file is damaged: ")) << reason.toStdString();
        EXPECT_TRUE(reason.contains("has a document type")) << reason.toStdString();
    }
}

TEST_F(XlsxReaderTest, ASharedStringCellWithoutAValueIsEmpty) {
    // Cells B, C and D have type s but an empty v, a v of one space, and no v. Each must read
    // empty rather than as shared string 0, while E still finds index 1.
    test::writeZip(file("blank.xlsx"), handMade("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v/></c><c t=\"s\"><v> </v></c>"
                                                "<c t=\"s\"/><c t=\"s\"><v>1</v></c></row>",
                                                "<si><t>barcode</t></si><si><t>qty</t></si>"));
    EXPECT_EQ(test::denseRows(readWorkbookFile(file("blank.xlsx")).sheets[1]), (Rows{{"barcode", "", "", "", "qty"}}));
}

// The 1900 system counts a 29 February 1900 that never was: serials before it read one day later
// than plain counting gives, as a spreadsheet shows them; 60 itself reads as 28 February.
TEST_F(XlsxReaderTest, DateSerialsReadAsASpreadsheetShowsThem) {
    const struct {
        const char *serial;
        const char *text1900;
        const char *text1904;
    } cases[] = {
        {"0.5", "12:00:00", "12:00:00"},            {"1", "1900-01-01", "1904-01-02"},
        // Before the epoch: the 1904 system reaches back, the 1900 one has no such dates.
        {"-1", "-1", "1903-12-31"},                 {"-0.25", "-0.25", "1903-12-31T18:00:00"},
        {"-1462.5", "-1462.5", "1899-12-29T12:00:00"},
        {"31", "1900-01-31", "1904-02-01"},        {"59", "1900-02-28", "1904-02-29"},
        {"59.75", "1900-02-28T18:00:00", "1904-02-29T18:00:00"},
        {"60", "1900-02-28", "1904-03-01"},        {"61", "1900-03-01", "1904-03-02"},
        {"45352", "2024-03-01", "2028-03-02"},
    };
    // All cells use style 1, built-in format 22. In the 1904 system day 0 is 1904-01-01, so serial
    // 1 is 1904-01-02. The two systems are 1462 days apart: 45352 is 2024-03-01 against
    // 2028-03-02, and -1462.5 in 1904 reaches 1899-12-29 at noon.
    QByteArray sheet = "<row>";
    for (const auto &c : cases) sheet += QByteArray("<c s=\"1\"><v>") + c.serial + "</v></c>";
    sheet += "</row>";
    const QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs>";
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        auto parts = handMade(sheet, {}, styles);
        // The workbook part is index 2. date1904 on workbookPr switches the whole workbook to the
        // 1904 system.
        if (date1904) parts[2].second.replace("<x:sheets>", "<x:workbookPr date1904=\"1\"/><x:sheets>");
        test::writeZip(file("dates.xlsx"), parts);
        // texts() gives one text per column of the area, so there is one per case here.
        const std::vector<QString> row = readWorkbookFile(file("dates.xlsx")).sheets[1].row(0).texts();
        ASSERT_EQ(row.size(), std::size(cases));
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(row[i], QString::fromUtf8(date1904 ? cases[i].text1904 : cases[i].text1900)) << cases[i].serial;
    }
}

// In a 1904 workbook written by openpyxl, each cell reads as openpyxl reads it back: a time alone
// below one day, and dates before 1904 from the negative serials.
TEST_F(XlsxReaderTest, A1904WorkbookReadsAsOpenpyxlReadsIt) {
    const QString path = file("mac.xlsx");
    // The script stores the serials in a 1904 workbook with a date-and-time format. It loads the
    // file back with openpyxl and writes each value's text as JSON beside it. "T00:00:00" is 9
    // characters, so a datetime at midnight keeps only its date. Times use isoformat, and anything
    // else its repr.
    ASSERT_TRUE(test::runPython(QStringLiteral(R"(
import datetime, json, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
serials = [0.5, 0.75, 0, 1, 1.5, 59.75, 45352, -1, -0.25, -1462.5, -36525]
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.append(serials)
for c in ws[1]:
    c.number_format = "yyyy-mm-dd hh:mm:ss"
wb.save(path)
def text(v):
    if isinstance(v, datetime.datetime):
        s = v.isoformat()
        return s[:-9] if s.endswith("T00:00:00") else s
    return v.isoformat() if isinstance(v, datetime.time) else repr(v)
back = openpyxl.load_workbook(path)
json.dump([text(c.value) for c in next(back.active.iter_rows())], open(path + ".json", "w"))
)"), path));
    QFile expectedFile(path + ".json");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(expectedFile.readAll()).array();
    // openpyxl saves a single sheet, so that sheet is at index 0 here rather than 1.
    const std::vector<QString> row = readWorkbookFile(path).sheets[0].row(0).texts();
    ASSERT_EQ(row.size(), size_t(expected.size()));
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], expected[qsizetype(i)].toString()) << i;
}

// The relationship names the part; an entry of exactly that name is it, even beside one whose name
// differs only in case, and without one the case is not held against the file.
TEST_F(XlsxReaderTest, EntriesAreFoundByTheirExactNameFirstThenWithoutRegardToCase) {
    // The exact name first in the zip, then another case: the one a table of names without case
    // keeps last is the wrong one.
    auto parts = handMade("<row><c t=\"inlineStr\"><is><t>lower</t></is></c></row>");
    // This is the relationship target /XL/Worksheets/Data.xml without its slash, its exact name.
    // Inserted at index 5, it comes before the lowercase Data entry in the zip.
    const auto exact = std::pair<QString, QByteArray>{
        "XL/Worksheets/Data.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>exact</t></is></c></row></sheetData></worksheet>"};
    parts.insert(parts.begin() + 5, exact);
    test::writeZip(file("cases.xlsx"), parts);
    EXPECT_EQ(readWorkbookFile(file("cases.xlsx")).sheets[1].row(0)[0], "exact");
    // Without it, the first entry of the name in another case.
    parts.erase(parts.begin() + 5);
    parts.push_back({"Xl/WorkSheets/DATA.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>second</t></is></c></row></sheetData></worksheet>"});
    test::writeZip(file("folded.xlsx"), parts);
    EXPECT_EQ(readWorkbookFile(file("folded.xlsx")).sheets[1].row(0)[0], "lower");
}

// Characters XML cannot hold are written "_xHHHH_" in cell texts, and "_x005F_" is a "_" that
// would otherwise start one; both in the shared-string table and in inline texts.
TEST_F(XlsxReaderTest, TextEscapesReadAsTheFormatDefines) {
    // Hex digits count in either case. Anything short of four hex digits closed by an underscore
    // stays as written, as _x12_, _x00G1_ and _x0041 show. In x_x_x0041_, the first _x is not
    // followed by hex, so scanning goes on and only _x0041_ decodes, giving x_xA. The text decoded
    // from _x005F_ never starts a new escape with what follows.
    const struct {
        const char *written;
        QString text;
    } cases[] = {
        {"a_x000D_b", "a\rb"},          {"a_x000d_b", "a\rb"},     {"_x0041__x0042_", "AB"},
        {"_x005F_x0041_", "_x0041_"},  {"_x005f_x005F_", "_x005F_"}, {"tab_x0009_", "tab\t"},
        {"_x00E9_t_x00e9_", s("été")},    {"_x0001_", "\x01"},       {"_xD83D__xDE00_", s("😀")},
        {"_x12_", "_x12_"},            {"_x00G1_", "_x00G1_"},    {"_x0041", "_x0041"},
        {"x_x_x0041_", "x_xA"},        {"__x0041__", "_A_"},      {"é_x4E2D_é", s("é中é")},
        // Half of a pair alone, which UTF-8 cannot hold, and the characters at the edges of the planes.
        {"_xD800_", QString(QChar(0xD800))}, {"a_xDC00_b", u'a' + QString(QChar(0xDC00)) + u'b'},
        {"_xD83D_x", QString(QChar(0xD83D)) + u'x'}, {"_xDE00__xD83D_", QString(QChar(0xDE00)) + QChar(0xD83D)},
        {"_xFFFD__x0080_", QString(QChar(0xFFFD)) + QChar(0x80)}, {"_x07FF__x0800_", QString(QChar(0x7FF)) + QChar(0x800)},
    };
    // Each written text goes into the shared-string table, referenced by index from the first row,
    // and inline into the second row. This checks that both paths decode the same way.
    QByteArray shared, inlined = "<row>", sharedRow = "<row>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        shared += QByteArray("<si><t>") + cases[i].written + "</t></si>";
        sharedRow += "<c t=\"s\"><v>" + QByteArray::number(qsizetype(i)) + "</v></c>";
        inlined += QByteArray("<c t=\"inlineStr\"><is><t>") + cases[i].written + "</t></is></c>";
    }
    test::writeZip(file("escapes.xlsx"), handMade(sharedRow + "</row>" + inlined + "</row>", shared));
    // Row 0 holds the shared-string cells and row 1 the inline ones, both in case order.
    const Sheet sheet = readWorkbookFile(file("escapes.xlsx")).sheets[1];
    for (int row : {0, 1})
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(sheet.row(row)[int(i)], cases[i].text) << row << " " << cases[i].written;
}

// Escapes decoded over UTF-8 in place give what the UTF-16 decoding gives, or decline, leaving the
// text as it was, exactly when that has half of a surrogate pair alone.
TEST(XlsxEscapesTest, TheUtf8DecodingAgreesWithTheUtf16One) {
    // The pieces join into valid, broken and surrogate escapes, with multibyte UTF-8 characters
    // between them. This makes the byte offsets of the UTF-8 decoder differ from the UTF-16 ones.
    const std::vector<QString> pieces{"_x", "_", "x", "0041_", "D83D_", "DE00_", "d800_", "00e9_", "FFFF_", "0000_",
                                      "G", s("é"), s("中"), "a"};
    uint32_t seed = 7;
    // A linear congruential step on a fixed seed, wrapping modulo 2^32 as uint32_t arithmetic
    // does. Every run therefore draws the same 20000 texts.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        QString text;
        // Each text has zero to eleven pieces, and the bits above the lowest eight choose each
        // piece.
        for (uint32_t k = next() % 12; k > 0; --k) text += pieces[(next() >> 8) % pieces.size()];
        const QString expected = xlsx::decodeEscapes(text);
        // lone is set when the UTF-16 result holds a surrogate without its partner, the one case
        // UTF-8 cannot carry.
        bool lone = false;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // A high surrogate directly followed by a low one is a pair, and the index skips both.
            if (expected[i].isHighSurrogate() && i + 1 < expected.size() && expected[i + 1].isLowSurrogate()) ++i;
            else if (expected[i].isSurrogate()) lone = true;
        }
        const QByteArray utf8 = text.toUtf8();
        std::string decoded(utf8.constData(), size_t(utf8.size()));
        const bool ok = xlsx::decodeEscapesUtf8(decoded);
        // The UTF-8 decoder must decline exactly when lone is set, and in that case leave the
        // bytes as they were.
        ASSERT_EQ(ok, !lone) << text.toStdString();
        if (ok) {
            ASSERT_EQ(QString::fromUtf8(decoded.data(), qsizetype(decoded.size())), expected) << text.toStdString();
        } else {
            ASSERT_EQ(decoded, std::string(utf8.constData(), size_t(utf8.size()))) << text.toStdString();
        }
    }
}

TEST_F(XlsxReaderTest, ReadsSheetMarkupAsAnXmlParserDoes) {
    // &#13; is a character reference and keeps its carriage return, while literal line ends become
    // newlines. In the self-closing case, the cell after B3 has no r, so it is C3, and D1 makes
    // the area four columns wide. The namespace case reads a prefixed row like an unprefixed one
    // and drops the phonetic run. Attribute values decode references first: r=&#50; is row 2,
    // &#66;2 is B2 and &#115;tr is str.
    const struct {
        const char *what;
        QByteArray sheet;
        Rows rows;
    } cases[] = {
        {"references in text and values",
         "<row><c t=\"inlineStr\"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#65;&#x42;&#x20AC;&#128512;</t></is></c>"
         "<c t=\"str\"><v>x&#13;y</v></c></row>",
         {{s("a & b <c> \"d\" 'e' AB€😀"), s("x\ry")}}},
        {"line ends made newlines", "<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\">a\r\nb\rc\n</t></is></c></row>", {{s("a\nb\nc\n")}}},
        {"CDATA taken as written", "<row><c t=\"str\"><v><![CDATA[<b>&amp;</b>]]></v></c><c><v><![CDATA[7]]></v></c></row>",
         {{s("<b>&amp;</b>"), s("7")}}},
        {"comments and instructions inside cells", "<!-- c --><row><c t=\"inlineStr\"><!-- note --><is><t>4<?pi x?>2</t></is></c><c><v>1<!-- x -->2</v></c></row>",
         {{s("42"), s("12")}}},
        {"self-closing cells, rows and runs",
         "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" s=\"0\"/><c r=\"C1\"><v>3</v></c><c r=\"D1\" t=\"inlineStr\"><is><r><t/></r><r><rPr/><t>z</t></r></is></c></row><row r=\"2\"/>"
         "<row r=\"3\"><c r=\"B3\"><v/></c><c t=\"inlineStr\"><is/></c></row>",
         {{"", "", "3", "z"}, {"", "", "", ""}, {"", "", "", ""}}},
        {"prefixes declared on the way",
         "<q:row xmlns:q=\"urn:any\" r=\"1\"><q:c r=\"B1\" t=\"inlineStr\"><q:is><q:r><q:t>p</q:t></q:r><q:rPh><q:t>no</q:t></q:rPh></q:is></q:c></q:row>"
         "<row r=\"2\" xmlns:w=\"urn:other\" w:x=\"1\"><c r=\"A2\"   t = 'str' ><v>single</v></c></row>",
         {{"", "p"}, {"single", ""}}},
        {"attribute values with references and spaces", "<row r=\"&#50;\"><c r=\"&#66;2\" t=\"&#115;tr\"><v>v</v></c></row>", {{"", ""}, {"", "v"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeZip(file("markup.xlsx"), handMade(c.sheet));
        const Workbook wb = readWorkbookFile(file("markup.xlsx"));
        ASSERT_EQ(wb.sheets.size(), 2u);
        EXPECT_EQ(test::denseRows(wb.sheets[1]), c.rows);
    }

    // Sheets in another encoding still read.
    const QString utf16Text = QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row><c t=\"inlineStr\"><is><t>Ünï ☕</t></is></c></row></sheetData></worksheet>");
    // FF FE is the little-endian byte order mark. The QString's code units follow it as raw bytes,
    // two per character, and the declaration names UTF-16.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    for (const auto &[what, xml, text] : {std::tuple{"UTF-16", utf16, s("Ünï ☕")}}) {
        SCOPED_TRACE(what);
        auto parts = handMade({});
        // Only the Data sheet part is replaced; the workbook and relationships stay UTF-8.
        parts[5].second = xml;
        test::writeZip(file("other.xlsx"), parts);
        const Workbook wb = readWorkbookFile(file("other.xlsx"));
        ASSERT_EQ(wb.sheets.size(), 2u);
        EXPECT_EQ(test::denseRows(wb.sheets[1]), (Rows{{text}}));
    }
}

TEST_F(XlsxReaderTest, RefusesMalformedSheetMarkupWithTheParsersReason) {
    // Every refusal starts with the Data sheet's relationship target, XL/Worksheets/Data.xml, and
    // then carries the parser's own message. Cases expecting only "does not decode" leave the
    // wording after that prefix open.
    const struct {
        const char *sheet;
        const char *reason;
    } cases[] = {
        {"<row><c><v>1</v></row>", "Opening and ending tag mismatch"},
        {"<row><c t=\"inlineStr\"><is><t>a &nbsp; b</t></is></c></row>", "Entity 'nbsp' not declared"},
        {"<row><c t=\"inlineStr\"><is><t>fish & chips</t></is></c></row>", "does not decode"},
        {"<row><c r=\"A<1\"><v>1</v></c></row>", "does not decode"},
        {"<row><c r=A1><v>1</v></c></row>", "does not decode"},
        {"<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>", "Attribute 'r' redefined"},
        {"<row><c r=\"A1\"t=\"s\"><v>1</v></c></row>", "does not decode"},
        {"<row><x:c><v>1</v></x:c></row>", "Namespace prefix 'x' not declared"},
        {"<row><c><v>&#0;</v></c></row>", "Invalid character reference"},
        {"<row><c><v>\x01</v></c></row>", "does not decode"},
        {"<row><c><v>\xFF</v></c></row>", "incorrectly encoded"},
        {"<row><c><v>a]]>b</v></c></row>", "']]>' not allowed"},
        {"<row><c><v>1</v></c><!-- a -- b --></row>", "does not decode"},
        {"<row><c><v>1</v></c><?xml version=\"1.0\"?></row>", "XML declaration not at start"},
        {"<row><c><v>1</v></c></row></sheetData></worksheet><worksheet><sheetData>", "Extra content"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        test::writeZip(file("bad.xlsx"), handMade(c.sheet));
        const QString reason = refusal(file("bad.xlsx"));
        EXPECT_TRUE(reason.startsWith(QStringLiteral("the file is damaged: XL/Worksheets/Data.xml does not decode: "))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
}

TEST(XlsxNumberTextTest, NumbersInPlainNotationWithoutATrailingPoint) {
    // numberCellText writes the raw v text in plain notation, with exponents spelled out in full
    // digits. For example, 1.5e300 becomes 15 followed by 299 zeros, and 5e-324 gets 323 zeros
    // after the point before its 5. Trailing fraction zeros go, -0 becomes 0, and text that is not
    // a number, such as abc, comes back unchanged.
    const struct {
        const char *raw;
        std::string text;
    } cases[] = {
        {"5", "5"},           {"5.0", "5"},         {"1E+6", "1000000"},      {"6291041500213", "6291041500213"},
        {"0.25", "0.25"},     {"-2.5", "-2.5"},     {"1e-7", "0.0000001"},    {"9007199254740992", "9007199254740992"},
        {"1E+20", "100000000000000000000"}, {"1e21", "1000000000000000000000"}, {"-1E+22", "-10000000000000000000000"},
        {"1.5e300", "15" + std::string(299, '0')}, {"4.094711806131958e+231", "4094711806131958" + std::string(216, '0')},
        {"5e-324", "0." + std::string(323, '0') + "5"}, {"1.7976931348623157e308", "17976931348623157" + std::string(292, '0')},   {"-0", "0"},          {"12.10", "12.1"},        {"abc", "abc"},
        {"0.1", "0.1"},       {"123456.789", "123456.789"},
    };
    for (const auto &c : cases) EXPECT_EQ(xlsx::numberCellText(QString::fromUtf8(c.raw)), QString::fromStdString(c.text)) << c.raw;
}

} // namespace
} // namespace tillora

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx_reader.h"
#include "support/workbook_writers.h"

namespace tillora {
namespace {

using test::TestCell;
using test::TestSheet;
using xlsx::readWorkbookFile;
using xlsx::Workbook;
using xlsx::XlsxError;
using Rows = std::vector<std::vector<QString>>;

QString s(const char *t) { return QString::fromUtf8(t); }

class XlsxReaderTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    // The reason readWorkbookFile gives for a file it refuses; empty when it reads the file.
    static QString refusal(const QString &path) {
        try {
            readWorkbookFile(path);
        } catch (const XlsxError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QTemporaryDir dir;
};

// The minimal parts of a workbook around one sheet part, as a tool other than our writers lays them out.
std::vector<std::pair<QString, QByteArray>> handMade(const QByteArray &sheetXml, const QByteArray &sharedXml = {},
                                                     const QByteArray &stylesXml = {}, bool strict = false) {
    const QByteArray ns = strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                                 : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                                  : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray wbRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"/XL/Worksheets/Data.xml\"/>"
                        "<Relationship Id=\"rId3\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/../worksheets/first.xml\"/>";
    if (!sharedXml.isEmpty()) wbRels += "<Relationship Id=\"rId9\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>";
    if (!stylesXml.isEmpty()) wbRels += "<Relationship Id=\"rId10\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    wbRels += "</Relationships>";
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
    const Rows zeta{{"Name", "Price", "Barcode", "Stock", ""},
                    {"Milk", "5", "6291041500213", "1000000", ""},
                    {"", "", "", "", ""},
                    {"  Tea ", "12.25", "00123", "", "TRUE"},
                    {"Ünïcode ☕", "-0.1", "0.0000001", "FALSE", ""}};
    test::writeWithOpenpyxl(file("openpyxl.xlsx"), sheets);
    test::writeWithXlsxwriter(file("xlsxwriter.xlsx"), sheets);
    for (const QString name : {"openpyxl.xlsx", "xlsxwriter.xlsx"}) {
        SCOPED_TRACE(name.toStdString());
        const Workbook wb = readWorkbookFile(file(name));
        ASSERT_EQ(wb.sheets.size(), 3u);
        EXPECT_EQ(wb.sheets[0].name, "Zeta");
        EXPECT_EQ(wb.sheets[0].rows, zeta);
        EXPECT_EQ(wb.sheets[1].name, "Alpha");
        EXPECT_EQ(wb.sheets[1].rows, (Rows{{"", "", "only C1"}}));
        EXPECT_TRUE(wb.sheets[2].rows.empty());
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
    const Rows expected{{"plain", "rich", "", "", "in line", "", "", ""},
                        {"", "", "", "", "", "", "", ""},
                        {"2", "ab", "#DIV/0!", "TRUE", "2024-03-01", "2024-03-01T12:00:00", "2024-03-01", "1500"}};
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "transitional");
        test::writeZip(file("hand.xlsx"), handMade(sheet, shared, styles, strict));
        const Workbook wb = readWorkbookFile(file("hand.xlsx"));
        ASSERT_EQ(wb.sheets.size(), 2u);
        EXPECT_EQ(wb.sheets[0].name, "First"); // workbook order, not sheet id or part name
        EXPECT_TRUE(wb.sheets[0].rows.empty());
        EXPECT_EQ(wb.sheets[1].name, "Data");
        EXPECT_EQ(wb.sheets[1].rows, expected);
    }
}

TEST_F(XlsxReaderTest, RefusesDamagedAndOversizedFilesWithAReason) {
    // A real workbook, then cut in half.
    test::writeWithOpenpyxl(file("good.xlsx"), {{"S", {{s("Name")}, {s("Milk")}}}});
    QFile good(file("good.xlsx"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QFile cut(file("truncated.xlsx"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();

    QFile textFile(file("notes.xlsx"));
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("Name,Price\nMilk,5\n");
    textFile.close();

    // 120 MB of blanks inside the sheet unpacks past the cap from a file of about 120 KB.
    auto bomb = handMade("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>");
    bomb.back().second.insert(bomb.back().second.indexOf("<sheetData>"), QByteArray(120 * 1024 * 1024, ' '));
    test::writeZip(file("bomb.xlsx"), bomb);
    ASSERT_LT(QFile(file("bomb.xlsx")).size(), 1024 * 1024);

    // Larger than the cap on disk; sparse, so cheap to make.
    QFile huge(file("huge.xlsx"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(xlsx::kMaxFileBytes + 1));
    huge.close();

    test::writeZip(file("badindex.xlsx"), handMade("<row><c t=\"s\"><v>3</v></c></row>", "<si><t>only</t></si>"));
    test::writeZip(file("badxml.xlsx"), handMade("<row><c><v>1</v></row>"));

    const struct {
        const char *file;
        const char *reasonPart;
    } cases[] = {
        {"truncated.xlsx", "not a valid .xlsx"}, {"notes.xlsx", "not a valid .xlsx"},
        {"bomb.xlsx", "more than 100 MB"},       {"huge.xlsx", "larger than 100 MB"},
        {"badindex.xlsx", "shared string 3"},    {"badxml.xlsx", "does not decode"},
        {"missing.xlsx", "No such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(refusal(file(c.file)).contains(QString::fromUtf8(c.reasonPart))) << refusal(file(c.file)).toStdString();
    }
    EXPECT_EQ(refusal(file("good.xlsx")), QString());
}

TEST(XlsxNumberTextTest, WholeNumbersWithoutPointAndNoExponentInsideTwoToThe53) {
    const struct {
        const char *raw;
        const char *text;
    } cases[] = {
        {"5", "5"},           {"5.0", "5"},         {"1E+6", "1000000"},      {"6291041500213", "6291041500213"},
        {"0.25", "0.25"},     {"-2.5", "-2.5"},     {"1e-7", "0.0000001"},    {"9007199254740992", "9007199254740992"},
        {"1E+20", "100000000000000000000"}, {"1E+22", "1e+22"},   {"-0", "0"},          {"12.10", "12.1"},        {"abc", "abc"},
        {"0.1", "0.1"},       {"123456.789", "123456.789"},
    };
    for (const auto &c : cases) EXPECT_EQ(xlsx::numberCellText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.text)) << c.raw;
}

} // namespace
} // namespace tillora

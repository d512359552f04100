#include <tuple>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/workbook_reader.h"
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

TEST_F(XlsxReaderTest, ARepeatedNumberReadsByItsOwnStyleEveryTime) {
    // The same texts down a column, once as dates and once not, in either order.
    QByteArray sheet;
    for (const char *style : {"0", "1", "0", "1", "2"})
        sheet += QByteArray("<row><c s=\"") + style + "\"><v>45352</v></c><c s=\"" + style +
                 "\"><v>0.75</v></c><c s=\"" + style + "\"><is><t>45352</t></is></c></row>";
    const QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/></cellXfs>";
    test::writeZip(file("repeat.xlsx"), handMade(sheet, {}, styles));
    const Rows expected{{"45352", "0.75", "45352"},
                        {"2024-03-01", "18:00:00", "2024-03-01"},
                        {"45352", "0.75", "45352"},
                        {"2024-03-01", "18:00:00", "2024-03-01"},
                        {"45352", "0.75", "45352"}};
    EXPECT_EQ(readWorkbookFile(file("repeat.xlsx")).sheets[1].rows, expected);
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

TEST_F(XlsxReaderTest, ReadsSheetMarkupAsAnXmlParserDoes) {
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
        EXPECT_EQ(wb.sheets[1].rows, c.rows);
    }

    // Sheets in another encoding or with a document type of their own still read.
    const QByteArray doctype = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY shop \"Corner\">]>"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                               "<row><c t=\"inlineStr\"><is><t>&shop; shop</t></is></c></row></sheetData></worksheet>";
    const QString utf16Text = QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row><c t=\"inlineStr\"><is><t>Ünï ☕</t></is></c></row></sheetData></worksheet>");
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    for (const auto &[what, xml, text] : {std::tuple{"document type", doctype, s("Corner shop")}, std::tuple{"UTF-16", utf16, s("Ünï ☕")}}) {
        SCOPED_TRACE(what);
        auto parts = handMade({});
        parts[5].second = xml;
        test::writeZip(file("other.xlsx"), parts);
        const Workbook wb = readWorkbookFile(file("other.xlsx"));
        ASSERT_EQ(wb.sheets.size(), 2u);
        EXPECT_EQ(wb.sheets[1].rows, (Rows{{text}}));
    }
}

TEST_F(XlsxReaderTest, RefusesMalformedSheetMarkupWithTheParsersReason) {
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
        EXPECT_TRUE(reason.startsWith(QStringLiteral("XL/Worksheets/Data.xml does not decode: "))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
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

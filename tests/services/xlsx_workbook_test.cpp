#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/workbook_reader.h"
#include "services/xlsx/xlsx_workbook.h"
#include "support/workbook_writers.h"

namespace tillora {
namespace {

using xlsx::XlsxWorkbook;

class XlsxWorkbookTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    static XlsxWorkbook oneRow(XlsxWorkbook::Row row) {
        XlsxWorkbook book;
        book.appendRow(QStringLiteral("Sheet1"), std::move(row));
        return book;
    }
    QStringList hiddenFiles() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name).filter(QRegularExpression("^\\."));
    }
    QTemporaryDir dir;
};

// A sheet long enough that its texts are prepared in several shares: every cell must still land in
// its own row and column, empty texts stay empty cells, and texts are never taken for numbers.
TEST_F(XlsxWorkbookTest, ALongSheetKeepsEveryCellInItsPlace) {
    XlsxWorkbook book;
    const int count = 90001; // more than one batch of rows, each formed in several shares
    for (int r = 0; r < count; ++r) {
        XlsxWorkbook::Row row{QStringLiteral("B-%1").arg(r), r % 7 == 0 ? QString() : QStringLiteral("Ünïcode %1").arg(r),
                              double(r) / 4, qint64(r)};
        if (r % 5 == 0) row.push_back(QStringLiteral("00%1").arg(r)); // a text that reads like a number
        book.appendRow(QStringLiteral("Sheet1"), std::move(row));
    }
    const QString path = file("long.xlsx");
    book.save(path);

    const xlsx::Workbook back = xlsx::readWorkbookFile(path);
    ASSERT_EQ(back.sheets.size(), 1u);
    const auto &rows = test::denseRows(back.sheets[0]);
    ASSERT_EQ(rows.size(), size_t(count));
    for (int r = 0; r < count; ++r) {
        const std::vector<QString> expected{QStringLiteral("B-%1").arg(r),
                                            r % 7 == 0 ? QString() : QStringLiteral("Ünïcode %1").arg(r),
                                            xlsx::numberCellText(QString::number(double(r) / 4, 'g', 17)),
                                            QString::number(r), r % 5 == 0 ? QStringLiteral("00%1").arg(r) : QString()};
        ASSERT_EQ(rows[size_t(r)], expected) << "row " << r;
    }
}

// Texts that are markup, white space or control characters, and numbers at the edges of their
// forms, as an independent reader sees them.
TEST_F(XlsxWorkbookTest, MarkupWhiteSpaceAndNumbersReadBackAsWritten) {
    XlsxWorkbook book;
    XlsxWorkbook::Row wide;
    for (int c = 0; c < 28; ++c) wide.push_back(QStringLiteral("c%1").arg(c)); // columns up to AB
    book.appendRow("Sheet1", {QStringLiteral("a & b < c > \"d\" 'e'"), QStringLiteral("  padded  "),
                              QStringLiteral("tab\there"), QStringLiteral("line\nbreak"), QStringLiteral("=1+1")});
    book.appendRow("Sheet1", {0.1, 1e21, 1e-7, -2.5, qint64(123456789012LL), qint64(-7)});
    book.appendRow("Sheet1", std::move(wide));
    book.addSheet(QStringLiteral("Q&A <2>"));
    const QString path = file("edges.xlsx");
    book.save(path);

    const test::ReadBack back = test::readBack(path);
    EXPECT_EQ(back.sheets, QStringList({"Sheet1", "Q&A <2>"}));
    ASSERT_EQ(back.rows.size(), 3);
    const QStringList texts{"a & b < c > \"d\" 'e'", "  padded  ", "tab\there", "line\nbreak", "=1+1"};
    for (int c = 0; c < texts.size(); ++c) {
        EXPECT_EQ(back.kind(0, c), "s") << c;
        EXPECT_EQ(back.value(0, c).toString(), texts[c]) << c;
    }
    const std::vector<double> numbers{0.1, 1e21, 1e-7, -2.5};
    for (int c = 0; c < int(numbers.size()); ++c) {
        EXPECT_EQ(back.kind(1, c), "n") << c;
        EXPECT_EQ(back.value(1, c).toDouble(), numbers[size_t(c)]) << c;
    }
    EXPECT_EQ(back.value(1, 4).toInteger(), 123456789012LL);
    EXPECT_EQ(back.value(1, 5).toInteger(), -7);
    EXPECT_EQ(back.value(2, 27).toString(), "c27");
    // Our own reader agrees (its rows are padded to the widest).
    const xlsx::Workbook ours = xlsx::readWorkbookFile(path);
    const auto dense = test::denseRows(ours.sheets[0]);
    const std::vector<QString> &first = dense[0];
    EXPECT_EQ(std::vector<QString>(first.begin(), first.begin() + texts.size()),
              std::vector<QString>(texts.begin(), texts.end()));
    EXPECT_EQ(dense[1][4], "123456789012");
}

// Texts that look like the cell text escape, carriage returns and characters XML cannot hold read
// back exactly through our reader, and those openpyxl can hold through openpyxl too.
TEST_F(XlsxWorkbookTest, TextsReadBackAsWrittenThroughOurReaderAndOpenpyxl) {
    const QStringList portable{
        "a\rb", "line\r\nend\r", "_x0041_", "_x000D_", "x_x0041_y_x00e9_", "__x0041__", "_x0041_ twice _x0041_",
        "tab\there", "_x", "_x12_", "plain_text", "  padded  ", "a & b < c > \"d\"",
    };
    // openpyxl cannot hold control characters, and drops every "x005F_" it meets (so "_x005F_",
    // written "_x005F_x005F_", comes back "_").
    const QStringList ours{"_x005F_", QString::fromUtf8("ctrl\x01\x1F\x0B"), QString(QChar(0xFFFE)) + QChar(0xFFFF),
                           QStringLiteral("lone ") + QChar(0xD800), QChar(0xDC00) + QStringLiteral(" lone"), QString::fromUtf8("😀_x0041_")};
    const QStringList all = portable + ours;
    XlsxWorkbook::Row row;
    for (const QString &t : all) row.push_back(t);
    oneRow(row).save(file("texts.xlsx"));

    EXPECT_EQ(xlsx::readWorkbookFile(file("texts.xlsx")).sheets[0].row(0).texts(), std::vector<QString>(all.begin(), all.end()));
    const test::ReadBack back = test::readBack(file("texts.xlsx"));
    for (int c = 0; c < portable.size(); ++c) {
        EXPECT_EQ(back.kind(0, c), "s") << c;
        EXPECT_EQ(back.value(0, c).toString(), portable[c]) << portable[c].toStdString();
    }
}

// libxlsxwriter escapes what XML cannot hold but writes "_x0041_" as it is, which the format (and
// so a spreadsheet) reads as "A".
TEST_F(XlsxWorkbookTest, AnotherWritersTextsReadAsTheFormatDefines) {
    const test::TestRow texts{QStringLiteral("a\rb"), QStringLiteral("_x0041_"), QString::fromUtf8("ctrl\x01"), QStringLiteral("tab\there")};
    test::writeWithXlsxwriter(file("theirs.xlsx"), {{QStringLiteral("S"), {texts}}});
    EXPECT_EQ(xlsx::readWorkbookFile(file("theirs.xlsx")).sheets[0].row(0).texts(),
              (std::vector<QString>{"a\rb", "A", QString::fromUtf8("ctrl\x01"), "tab\there"}));
}

// Numbers of any size read back in plain notation as the same double.
TEST_F(XlsxWorkbookTest, LargeAndSmallNumbersReadBackInPlainNotation) {
    oneRow({1e21, 1.5e300, -4.094711806131958e+231, 1e-7, 5e-324, qint64(-123456789012345LL)}).save(file("numbers.xlsx"));
    const std::vector<QString> texts = xlsx::readWorkbookFile(file("numbers.xlsx")).sheets[0].row(0).texts();
    const std::vector<double> numbers{1e21, 1.5e300, -4.094711806131958e+231, 1e-7, 5e-324};
    ASSERT_EQ(texts.size(), numbers.size() + 1);
    for (size_t c = 0; c < numbers.size(); ++c) {
        EXPECT_FALSE(texts[c].contains(u'e')) << texts[c].toStdString();
        EXPECT_EQ(texts[c].toDouble(), numbers[c]) << texts[c].toStdString();
    }
    EXPECT_EQ(texts[0], "1000000000000000000000");
    EXPECT_EQ(texts[1], "15" + QString(299, u'0'));
    EXPECT_EQ(texts[5], "-123456789012345");
}

// A saved workbook can be shared like any file the user makes: its mode is what the umask gives a
// new file, also where it replaced one.
TEST_F(XlsxWorkbookTest, TheSavedFileTakesTheModeTheUmaskGivesANewFile) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const mode_t before = ::umask(mask);
        oneRow({QStringLiteral("x")}).save(file("mode.xlsx"));
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file("mode.xlsx")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
}

// A save that was killed leaves its part file behind; the next save into the folder removes it,
// but not the part of a save still writing (it holds its lock), nor files of other names.
TEST_F(XlsxWorkbookTest, ASaveRemovesPartsThatKilledSavesLeftAndKeepsTheRest) {
    const auto make = [&](const QString &name) {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 partial");
    };
    const QStringList kept{".budget.xlsx.backup", ".live.xlsx.tillora-Zz99Yy", ".short.xlsx.tillora-abc", "shown.xlsx.tillora-AbCdEf"};
    for (const QString &name : kept) make(name);
    make(".sales_20250307_0905.xlsx.tillora-Ab12Cd");
    make(".products.xlsx.tillora-000000");
    const int live = ::open(QFile::encodeName(file(".live.xlsx.tillora-Zz99Yy")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    oneRow({QStringLiteral("x")}).save(file("products.xlsx"));
    ::close(live);
    QStringList expected = kept.filter(QRegularExpression("^\\."));
    expected.sort();
    EXPECT_EQ(hiddenFiles(), expected);
    EXPECT_TRUE(QFile::exists(file("shown.xlsx.tillora-AbCdEf")));
    EXPECT_TRUE(QFile::exists(file("products.xlsx")));
}

// A save that fails leaves no part file, and an existing file at the name as it was.
TEST_F(XlsxWorkbookTest, AFailedSaveLeavesNoPartBehind) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    QFile inside(file("taken.xlsx/keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_THROW(oneRow({QStringLiteral("x")}).save(file("taken.xlsx")), std::runtime_error);
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(file("taken.xlsx/keep")));
}

// /dev/full refuses every write with ENOSPC, as a full disk does: the message says so, wherever in
// the zip the write fails, rather than the zip library's "error -1".
TEST_F(XlsxWorkbookTest, AFullDiskIsNamedAsSuch) {
    const struct {
        const char *name;
        int rows;
    } cases[] = {
        {"a small workbook", 1},
        {"a long sheet", 20000},
    };
    for (const auto &c : cases) {
        XlsxWorkbook book;
        for (int i = 0; i < c.rows; ++i) book.appendRow(QStringLiteral("Sheet1"), {QStringLiteral("row %1").arg(i), double(i)});
        QFile full(QStringLiteral("/dev/full"));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        try {
            book.write(full, QStringLiteral("out.xlsx"));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Cannot write out.xlsx: Not enough disk space") << c.name;
        }
    }
}

} // namespace
} // namespace tillora

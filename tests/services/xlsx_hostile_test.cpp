// Workbooks made to cost the reader memory, each read in a process of its own whose peak resident
// memory is checked: the reader holds what it decodes compactly and refuses, with advice, what
// would not fit, whatever the file claims.
#include <iostream>

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/xlsx/xlsx_error.h"
#include "support/hostile_workbooks.h"

using namespace tillora;

namespace {

// This is the peak resident memory that any single read, whole or preview, may reach.
constexpr double kPeakLimitMiB = 256;

// The refusal message, which each refused read must report word for word.
const QString tooLarge = QString::fromUtf8(xlsx::kTooLarge);

TEST(XlsxHostileWorkbooks, EachReadStaysWithinItsMemoryAndSaysWhatItRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // For manyCells, a whole read holds 4900000 cells over two sheets, while the preview returns a
    // header of 1000 cells.
    const struct {
        const char *name;
        QString whole;  // what a whole read gives
        QString header; // what the column preview gives
    } cases[] = {
        {"hugeSharedString", "read: 1 sheets, 2 cells", "header: AAAAAAAAAAAAAAAAAAAA|price"},
        {"escapedSharedString", "read: 1 sheets, 2 cells", "header: BBBBBBBBBBBBBBBBBBBB|price"},
        {"namedAfterLargeStrings", "read: 1 sheets, 2 cells", "header: name|price"},
        {"manyCells", "read: 2 sheets, 4900000 cells", "header: " + QStringList(1000, "7").join(u'|')},
        {"manyEmptyStrings", "read: 1 sheets, 2 cells", "header: |price"},
        {"tooManyStrings", "error: " + tooLarge, "error: " + tooLarge},
        {"manySheets", "error: " + tooLarge, "error: " + tooLarge},
        {"paddedSheet", "read: 1 sheets, 2 cells", "header: name|price"},
        {"hugeIndex", "error: xl/worksheets/sheet1.xml refers to shared string 9223372036854775807, which does not exist",
         "error: xl/worksheets/sheet1.xml refers to shared string 9223372036854775807, which does not exist"},
        {"bomb", "error: " + tooLarge, "error: " + tooLarge},
    };
    // The table must cover every workbook the support code can write, so a new workbook without an
    // expectation fails here.
    ASSERT_EQ(std::size(cases), size_t(test::hostileWorkbookNames().size()));
    double worst = 0;
    QString worstRead;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(test::writeHostileWorkbook(c.name, path)) << c.name;
        for (const bool header : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (header ? " (preview)" : " (whole)"));
            // probeRead reports the outcome as text along with the memory at the start of the read
            // and at its peak.
            const test::ProbedRead read = test::probeRead(path, header);
            const QString &expected = header ? c.header : c.whole;
            EXPECT_EQ(read.outcome.toStdString(), expected.toStdString());
            EXPECT_LE(read.peakMiB, kPeakLimitMiB);
            // The figures are printed even when the checks pass, and the worst read comes at the
            // end, so the margin under the limit stays visible.
            std::cout << c.name << (header ? " preview" : " whole") << ": peak " << read.peakMiB << " MiB (from "
                      << read.startMiB << ")\n";
            if (read.peakMiB > worst) {
                worst = read.peakMiB;
                worstRead = QString::fromLatin1(c.name) + (header ? " preview" : " whole");
            }
        }
    }
    std::cout << "worst: " << worstRead.toStdString() << ", " << worst << " MiB\n";
}

} // namespace

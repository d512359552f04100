// Writes the seed corpus of the workbook fuzz target: generated worksheet parts, and a few small
// whole workbooks from our writer.
//   xlsx_fuzz_make_seeds <directory>
#include <cstdio>

#include <QDir>
#include <QFile>

#include "services/xlsx/xlsx_workbook.h"
#include "support/sheet_generator.h"

// Exits with 2 on a wrong argument count, and with 1 when the directory or a sheet part cannot be
// written.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsx_fuzz_make_seeds <directory>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the directory and any missing parents; a directory that already exists passes.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    for (uint32_t seed = 0; seed < 24; ++seed) {
        // The seed is padded to two digits, so seed 7 writes sheet_07.xml and the names sort in
        // seed order.
        QFile file(dir.filePath(QStringLiteral("sheet_%1.xml").arg(seed, 2, 10, QChar(u'0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(tillora::test::generatedSheet(seed)) < 0) return 1;
    }
    using tillora::xlsx::XlsxWorkbook;
    XlsxWorkbook products;
    products.appendRow(QStringLiteral("Sheet1"), {QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Barcode")});
    // The barcode is stored as text, so its leading zeros stay.
    products.appendRow(QStringLiteral("Sheet1"), {QStringLiteral("Tea _x0041_"), 2.5, QStringLiteral("00042")});
    // 1e21 is larger than any qint64, so it must stay a double.
    products.appendRow(QStringLiteral("Sheet1"), {QStringLiteral("a\rb"), 1e21, qint64(6)});
    products.save(dir.filePath(QStringLiteral("workbook_products.xlsx")));
    // This workbook has no appended rows, only an added sheet.
    XlsxWorkbook empty;
    empty.addSheet(QStringLiteral("Two"));
    empty.save(dir.filePath(QStringLiteral("workbook_two_sheets.xlsx")));
    return 0;
}

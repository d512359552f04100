#pragma once

#include <QString>
#include <QStringList>

namespace tillora::test {

// Workbooks made to cost a reader memory, each small on disk (its parts deflate to almost nothing)
// and written piece by piece, so making one holds none of it:
//   hugeSharedString   one shared string of 60 MB, the header cell that uses it
//   escapedSharedString one shared string of 8.4 million "_x0042_" escapes (59 MB), the header cell that uses it
//   namedAfterLargeStrings 60 MB of shared strings before the one the header cell names
//   manyCells          4,900,000 number cells over two sheets
//   manyEmptyStrings   5,000,000 empty shared strings
//   tooManyStrings     5,050,000 shared strings, a cell naming the last
//   manySheets         300,000 sheet entries of one part
//   paddedSheet        a valid first sheet with 60 MB of white space before its rows
//   hugeIndex          a header cell naming shared string 9223372036854775807
//   bomb               a sheet part of 3 GB of white space
QStringList hostileWorkbookNames();
// Writes the named workbook to path; false for an unknown name or a write that failed.
bool writeHostileWorkbook(const QString &name, const QString &path);

// A read of a workbook in a process of its own (tillora_xlsx_probe): its outcome ("read: 2 sheets,
// 4900000 cells", "header: name|price", "error: <why>") and the process's resident memory when it
// started reading and at its peak, in MiB.
struct ProbedRead {
    QString outcome;
    double startMiB = 0;
    double peakMiB = 0;
};
ProbedRead probeRead(const QString &path, bool headerOnly);

} // namespace tillora::test

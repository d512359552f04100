#pragma once

// The two readers of a worksheet part. The scanner reads the bytes directly and is what a read
// uses; the parser (QXmlStreamReader) reads what the scanner declines and words every fault. They
// must give the same sheet for every part the scanner takes: a differential test and a fuzz target
// hold them to it.

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include "services/xlsx/sheet_builder.h"
#include "services/xlsx/workbook_reader.h"

namespace tillora::xlsx {

// Thrown by the scanner for a part it does not take on (another encoding, a document type, a name
// outside ASCII) or finds wrong; the parser then reads it or says why it cannot.
struct NotForScanner {};

// Throw NotForScanner, or XlsxError for damage in the cells (a shared string that does not exist,
// a cell outside the sheet).
Sheet scanSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx);
// Throws XlsxError.
Sheet parseSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx);
// The scanner, and the parser where the scanner declines or finds damage (the parser then finds it
// in document order and words it as always). Throws XlsxError.
Sheet readSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx);

// The shared-string table's entries, or only the first `wanted` of them, into out. Throws
// NotForScanner, or XlsxError with kTooLarge past kMaxCells entries or maxBytes held.
void scanSharedStrings(const QByteArray &bytes, int64_t wanted, int64_t maxBytes, SharedStrings &out);

// The walk readHeaderRow makes over one worksheet part, fed in pieces of pieceSize bytes (at least
// 1): the index of the first row that holds a cell (-1 for none) and its cells. Throws XlsxError.
struct FirstRowCells {
    int row;
    std::vector<Cell> cells;
};
FirstRowCells previewFirstRow(const QByteArray &part, const QString &name, const SheetContext &ctx, qsizetype pieceSize);

// A shared-string table part whole, as readWorkbook reads it. Throws XlsxError.
SharedStrings readSharedStringTable(const QByteArray &bytes, const QString &part);

// The walk readHeaderRow makes over the shared-string table for the entries a header row names
// (ascending indexes), fed in pieces of pieceSize bytes: each named entry found, by index, with its
// text; empty when the walk leaves the table to a whole read (another encoding). Throws XlsxError.
std::vector<std::pair<int64_t, QString>> previewSharedStrings(const QByteArray &part, const std::vector<int64_t> &named,
                                                              qsizetype pieceSize);

// The text of an si or is element just started: t elements joined, phonetic runs (rPh) left out.
QString richText(QXmlStreamReader &xml);

} // namespace tillora::xlsx

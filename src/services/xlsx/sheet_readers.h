#pragma once

// The two readers of a worksheet part. The scanner reads the bytes directly and is what a read
// uses; the parser (QXmlStreamReader) reads what the scanner declines and words every fault. They
// must give the same sheet for every part the scanner takes: a differential test and a fuzz target
// hold them to it.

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

// The text of an si or is element just started: t elements joined, phonetic runs (rPh) left out.
QString richText(QXmlStreamReader &xml);

} // namespace tillora::xlsx

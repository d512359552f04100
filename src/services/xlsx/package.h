#pragma once

#include <functional>

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfileinfo.h>

namespace tillora::xlsx {

// The zip container of a workbook, its entries found by the names relationships give them: the
// entry of exactly that name, else the first whose name differs only in case.
class Package {
public:
    // Opens the zip held in bytes (which must outlive the package). Throws XlsxError: for a file
    // that is no zip, a password-protected workbook, an old .xls file, a damaged zip, and a zip
    // holding two entries of one name (which of them a reader takes is a guess).
    explicit Package(const QByteArray &bytes);

    bool contains(const QString &name) const;
    // The unpacked bytes of an entry. Throws XlsxError when it is missing, damaged or too large.
    QByteArray read(const QString &name);
    // The entry unpacked piece by piece (at most 64 KB each) into take, until take returns false or
    // the entry ends: for a look at its start without holding it whole. The caps of read() hold.
    void readPieces(const QString &name, const std::function<bool(QByteArrayView piece)> &take);

private:
    // Opens the entry as the current file of zip_; the size its header gives, when it gives one.
    QString open(const QString &name, QuaZipFileInfo64 *info);
    // The entry's own name for a part name; empty when there is none.
    QString entryFor(const QString &name) const;

    QBuffer buffer_;
    QuaZip zip_;
    QHash<QString, bool> entries_;  // each entry's name, and whether it is encrypted
    QHash<QString, QString> folded_; // lower-case name to the first entry of that name
    int64_t unpacked_ = 0;          // bytes of every part read so far
};

// Relationship types differ between the transitional and the strict namespace only in their prefix.
bool hasType(QStringView type, QStringView last);

struct Relationship {
    QString type;
    QString target; // resolved part name
};

// The internal relationships of a part ("" for the package itself), by id.
QHash<QString, Relationship> readRelationships(Package &package, const QString &sourcePart);

// Throws XlsxError naming the part when the reader stopped at an error.
void throwIfBad(const QXmlStreamReader &xml, const QString &part);

// Throws XlsxError when the document has a document type. A workbook never has one, and the
// entities of one can expand without end; read before any other reading of the part.
void refuseDocumentType(const QByteArray &xml, const QString &part);

} // namespace tillora::xlsx

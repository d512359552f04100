#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <quazip.h>

namespace tillora::xlsx {

// The zip container of a workbook, its entries found by the names relationships give them.
class Package {
public:
    // Opens the zip held in bytes (which must outlive the package). Throws XlsxError.
    explicit Package(const QByteArray &bytes);

    bool contains(const QString &name) const;
    // The unpacked bytes of an entry. Throws XlsxError when it is missing, damaged or too large.
    QByteArray read(const QString &name);

private:
    QBuffer buffer_;
    QuaZip zip_;
    QHash<QString, QString> names_; // lower-case name to the entry's own name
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

} // namespace tillora::xlsx

#include "services/xlsx/package.h"

#include <QStringList>

#include <quazipfile.h>

#include "services/xlsx/limits.h"
#include "services/xlsx/xlsx_error.h"

namespace tillora::xlsx {

Package::Package(const QByteArray &bytes) {
    buffer_.setData(bytes);
    zip_.setIoDevice(&buffer_);
    if (!zip_.open(QuaZip::mdUnzip)) fail(QStringLiteral("the file is not a valid .xlsx workbook (zip error %1)").arg(zip_.getZipError()));
    for (const QString &name : zip_.getFileNameList()) names_.insert(name.toLower(), name);
}

bool Package::contains(const QString &name) const { return names_.contains(name.toLower()); }

QByteArray Package::read(const QString &name) {
    const auto it = names_.constFind(name.toLower());
    if (it == names_.constEnd()) fail(QStringLiteral("the workbook has no part %1").arg(name));
    if (!zip_.setCurrentFile(*it, QuaZip::csSensitive)) fail(QStringLiteral("cannot find %1").arg(name));
    QuaZipFile file(&zip_);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot open %1 (zip error %2)").arg(name).arg(file.getZipError()));
    QByteArray out;
    // The sizes in the zip headers may lie; count what really comes out.
    char chunk[1 << 16];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) fail(QStringLiteral("%1 is damaged (zip error %2)").arg(name).arg(file.getZipError()));
        if (n == 0) break;
        if (out.size() + n > kMaxEntryBytes) fail(QStringLiteral("%1 unpacks to more than 100 MB").arg(name));
        out.append(chunk, n);
    }
    file.close();
    if (file.getZipError() != UNZ_OK) fail(QStringLiteral("%1 is damaged (zip error %2)").arg(name).arg(file.getZipError()));
    return out;
}

bool hasType(QStringView type, QStringView last) {
    return type.endsWith(u'/' + last.toString()) || type == last;
}

void throwIfBad(const QXmlStreamReader &xml, const QString &part) {
    if (xml.hasError())
        fail(QStringLiteral("%1 does not decode: %2 (line %3)").arg(part, xml.errorString()).arg(xml.lineNumber()));
}

namespace {

QString folderOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a package part name: absolute ("/xl/x.xml") or relative to the source's folder.
QString resolve(const QString &sourceFolder, const QString &target) {
    QString path = target.startsWith(u'/') ? target.mid(1) : sourceFolder + target;
    QStringList kept;
    for (const QString &piece : path.split(u'/')) {
        if (piece.isEmpty() || piece == u".") continue;
        if (piece == u"..") {
            if (!kept.isEmpty()) kept.removeLast();
        } else {
            kept.append(piece);
        }
    }
    return kept.join(u'/');
}

QString relsPartOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

QHash<QString, Relationship> readRelationships(Package &package, const QString &sourcePart) {
    QHash<QString, Relationship> rels;
    const QString relsPart = relsPartOf(sourcePart);
    if (!package.contains(relsPart)) return rels;
    QXmlStreamReader xml(package.read(relsPart));
    const QString folder = folderOf(sourcePart);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
        const auto a = xml.attributes();
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(), resolve(folder, a.value(QLatin1String("Target")).toString())});
    }
    throwIfBad(xml, relsPart);
    return rels;
}

} // namespace tillora::xlsx

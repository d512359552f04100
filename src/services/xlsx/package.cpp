/*
 * Opens a workbook's zip held in memory and hands out its entries by part name, turning away
 * compound files and non-zip data before any entry is read. The constructor lists every entry once
 * into entries_ (exact name and encryption flag) and folded_ (lower-case name to first entry),
 * which entryFor, contains and open consult. open makes an entry the current file of zip_;
 * readPieces and read unpack from there, while unpacked_ keeps a total across all parts against
 * the caps. The free functions resolve and read a part's relationships and guard XML parsing:
 * refuseDocumentType goes before any other parse of a part's bytes, throwIfBad after one.
 */
#include "services/xlsx/package.h"

#include <algorithm>

#include <QStringList>

#include <quazipfile.h>
#include <quazipfileinfo.h>

#include "services/xlsx/limits.h"
#include "services/xlsx/xlsx_error.h"

namespace tillora::xlsx {

namespace {

// An OLE compound file: what a spreadsheet program saves an encrypted workbook as (the zip inside
// its "EncryptedPackage" stream), and the old .xls format.
const QByteArray kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// The stream name in UTF-16LE, each character followed by a zero byte; bytes.contains searches the
// whole file for it, so a match anywhere tells an encrypted workbook from an .xls.
const QByteArray kEncryptedPackage = [] {
    QByteArray name;
    for (char c : QByteArrayView("EncryptedPackage")) name.append(c).append('\0'); // UTF-16LE
    return name;
}();

[[noreturn]] void failPasswordProtected() {
    fail(QStringLiteral("the workbook is password-protected: save it without a password and try again"));
}

} // namespace

Package::Package(const QByteArray &bytes) {
    // Checked before opening as a zip, since a compound file fails that too and would only get the
    // generic message.
    if (bytes.startsWith(kCompoundFile)) {
        if (bytes.contains(kEncryptedPackage)) failPasswordProtected();
        fail(QStringLiteral("the file is an old .xls workbook: save it as .xlsx and try again"));
    }
    buffer_.setData(bytes);
    zip_.setIoDevice(&buffer_);
    if (!zip_.open(QuaZip::mdUnzip)) {
        // A zip starts with "PK": without it the file is some other kind; with it, a zip that will
        // not open is damaged.
        if (!bytes.startsWith("PK")) fail(QStringLiteral("the file is not an .xlsx workbook: save it as .xlsx and try again"));
        failDamaged(QStringLiteral("its list of parts cannot be read"));
    }
    for (const QuaZipFileInfo64 &info : zip_.getFileInfoList64()) {
        if (entries_.contains(info.name)) failDamaged(QStringLiteral("it holds two parts named %1").arg(info.name));
        // Bit 0 of the zip general-purpose flags marks an encrypted entry; open() refuses such an
        // entry later.
        entries_.insert(info.name, (info.flags & 1) != 0);
        const QString folded = info.name.toLower();
        // Only the first entry of a folded name is kept, so names differing only in case resolve
        // to the earliest listed.
        if (!folded_.contains(folded)) folded_.insert(folded, info.name);
    }
    // A listing that failed shows in the zip error rather than in the loop, so it is checked
    // afterwards.
    if (zip_.getZipError() != UNZ_OK) failDamaged(QStringLiteral("its list of parts cannot be read"));
}

// An exact name wins; otherwise the case-folded lookup, whose empty result for no match doubles as
// "not found" for contains() and open().
QString Package::entryFor(const QString &name) const {
    if (entries_.contains(name)) return name;
    return folded_.value(name.toLower());
}

bool Package::contains(const QString &name) const { return !entryFor(name).isEmpty(); }

QString Package::open(const QString &name, QuaZipFileInfo64 *info) {
    const QString entry = entryFor(name);
    if (entry.isEmpty()) failDamaged(QStringLiteral("it has no part %1").arg(name));
    // An encrypted entry inside an otherwise plain zip is refused as password-protected as well.
    if (entries_.value(entry)) failPasswordProtected();
    if (!zip_.setCurrentFile(entry, QuaZip::csSensitive)) failDamaged(QStringLiteral("%1 cannot be found").arg(entry));
    // When the header cannot be read, info goes back to its defaults, so read() takes its sizes as
    // zero and reserves nothing.
    if (!zip_.getCurrentFileInfo(info)) *info = QuaZipFileInfo64();
    return entry;
}

void Package::readPieces(const QString &name, const std::function<bool(QByteArrayView piece)> &take) {
    QuaZipFileInfo64 info;
    const QString entry = open(name, &info);
    QuaZipFile file(&zip_);
    if (!file.open(QIODevice::ReadOnly)) failDamaged(QStringLiteral("%1 does not unpack").arg(entry));
    // The sizes in the zip headers may lie; count what really comes out.
    char chunk[1 << 16];
    // Bytes of this part, against kMaxPartBytes; unpacked_ adds up every part read by this package
    // against kMaxUnpackedBytes.
    int64_t size = 0;
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) failDamaged(QStringLiteral("%1 does not unpack").arg(entry));
        if (n == 0) break;
        unpacked_ += n;
        size += n;
        // Checked after each chunk, so an entry that unpacks far beyond its header's size stops
        // within one chunk of the cap instead of being unpacked whole.
        if (size > kMaxPartBytes || unpacked_ > kMaxUnpackedBytes) failTooLarge();
        // Stopping early skips close() and the checksum test below, which only an entry read to
        // its end can pass.
        if (!take(QByteArrayView(chunk, n))) return;
    }
    file.close();
    // A wrong checksum shows only here.
    if (file.getZipError() != UNZ_OK) failDamaged(QStringLiteral("%1 does not unpack").arg(entry));
}

QByteArray Package::read(const QString &name) {
    QuaZipFileInfo64 info;
    open(name, &info);
    QByteArray out;
    // Room for the size the header gives, as far as deflate can reach from the packed bytes: growing
    // a sheet of megabytes by appends copies it over and over.
    constexpr quint64 kDeflateRatio = 1032;
    // Deflate expands at most about 1032 to 1, which bounds a lying header: one claiming 300 MB
    // from 10,240 packed bytes reserves 10,240 × 1032 + 65,536 = 10,633,216 bytes.
    out.reserve(qsizetype(std::min<quint64>({info.uncompressedSize, quint64(kMaxPartBytes),
                                             info.compressedSize * kDeflateRatio + 65536})));
    readPieces(name, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

// With "officeDocument", a type ending in "/officeDocument" or equal to it matches; the slash
// keeps one ending in "customofficeDocument" out.
bool hasType(QStringView type, QStringView last) {
    return type.endsWith(u'/' + last.toString()) || type == last;
}

void throwIfBad(const QXmlStreamReader &xml, const QString &part) {
    if (xml.hasError())
        failDamaged(QStringLiteral("%1 does not decode: %2 (line %3)").arg(part, xml.errorString()).arg(xml.lineNumber()));
}

void refuseDocumentType(const QByteArray &bytes, const QString &part) {
    // The document type, if any, comes before the root element: only the prolog is parsed here.
    QXmlStreamReader xml(bytes);
    // A parse error also ends this loop without a throw; the part's later full read meets it again
    // and throwIfBad reports it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) failDamaged(QStringLiteral("%1 has a document type, which no workbook has").arg(part));
        if (token == QXmlStreamReader::StartElement) return;
    }
}

namespace {

// "xl/worksheets/sheet1.xml" gives "xl/worksheets/"; a name without a slash gives "", the package
// root.
QString folderOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a package part name: absolute ("/xl/x.xml") or relative to the source's folder.
QString resolve(const QString &sourceFolder, const QString &target) {
    // From folder "xl/", "../docProps/app.xml" becomes "docProps/app.xml"; empty and "." pieces
    // vanish.
    QString path = target.startsWith(u'/') ? target.mid(1) : sourceFolder + target;
    QStringList kept;
    for (const QString &piece : path.split(u'/')) {
        if (piece.isEmpty() || piece == u".") continue;
        if (piece == u"..") {
            // A ".." with nothing left to remove is dropped, so a target never names a part above
            // the package root.
            if (!kept.isEmpty()) kept.removeLast();
        } else {
            kept.append(piece);
        }
    }
    return kept.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the package itself ("") gives
// "_rels/.rels".
QString relsPartOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

QHash<QString, Relationship> readRelationships(Package &package, const QString &sourcePart) {
    QHash<QString, Relationship> rels;
    const QString relsPart = relsPartOf(sourcePart);
    // A part without a relationships part has no relationships: an empty map, not an error.
    if (!package.contains(relsPart)) return rels;
    const QByteArray bytes = package.read(relsPart);
    refuseDocumentType(bytes, relsPart);
    QXmlStreamReader xml(bytes);
    const QString folder = folderOf(sourcePart);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
        const auto a = xml.attributes();
        // An external target points outside the package and names no part, so it is left out.
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        // A repeated Id overwrites the earlier one.
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(), resolve(folder, a.value(QLatin1String("Target")).toString())});
    }
    throwIfBad(xml, relsPart);
    return rels;
}

} // namespace tillora::xlsx

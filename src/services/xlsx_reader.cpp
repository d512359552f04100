/*
 * Reads an .xlsx workbook, from bytes or from a file, into a Workbook of named sheets and fills
 * every cell with a text. readWorkbook opens the zip through Package, follows the root
 * relationships to the workbook part, then follows the workbook's relationships to the shared
 * strings and styles, which fill a Context that every sheet reads. The workbook part lists the
 * sheets in order, and each one resolves to a worksheet part. Each sheet is first tried with
 * SheetScanner, a byte-level UTF-8 reader, and goes to the QXmlStreamReader-based readSheetXml
 * when the scanner gives up or meets an XlsxError; both readers place cells through SheetGrid and
 * turn values into text with cellText. Every error leaves as XlsxError, with a message that names
 * the part.
 */
#include "services/xlsx_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include "utils/number_text.h"

namespace tillora::xlsx {

namespace {

// The last columns and rows a sheet may have; a reference beyond them is damage, not data.
constexpr int kMaxColumns = 16384;
// SheetGrid keeps rows 0-based, so r="1048576" becomes row 1048575 and is accepted, while
// r="1048577" fails.
constexpr int kMaxRows = 1048576;

// The reason goes into the exception as UTF-8. readSheet catches this type from the scanner so
// that the full parser can read the sheet again and word the error.
[[noreturn]] void fail(const QString &reason) { throw XlsxError(reason.toStdString()); }

// Relationship types differ between the transitional and the strict namespace only in their prefix.
bool hasType(QStringView type, QStringView last) {
    // "…/relationships/worksheet" matches "worksheet" through the slash, but "…/chartsheet" does
    // not, and neither would "xworksheet". A bare "worksheet" matches as well.
    return type.endsWith(u'/' + last.toString()) || type == last;
}

// The zip container with its entries found without regard to case.
class Package {
public:
    // The zip reads from an in-memory buffer. names_ maps each lowercased entry name to the name
    // as stored, so lookups ignore case. When two entries differ only in case, the later one in
    // the list replaces the earlier in names_.
    explicit Package(const QByteArray &bytes) : buffer_() {
        buffer_.setData(bytes);
        zip_.setIoDevice(&buffer_);
        if (!zip_.open(QuaZip::mdUnzip)) fail(QStringLiteral("the file is not a valid .xlsx workbook (zip error %1)").arg(zip_.getZipError()));
        for (const QString &name : zip_.getFileNameList()) names_.insert(name.toLower(), name);
    }

    // A case-insensitive test. Callers use it to treat an absent part as "no such part" instead of
    // an error.
    bool contains(const QString &name) const { return names_.contains(name.toLower()); }

    // First finds the stored spelling through names_, then selects the entry by that exact name.
    // The data is unpacked in 64 KiB chunks, and the running total is checked against
    // kMaxEntryBytes before each append.
    QByteArray read(const QString &name) {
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
            // Fails before the chunk that would cross the limit is appended, so out never grows
            // beyond kMaxEntryBytes.
            if (out.size() + n > kMaxEntryBytes) fail(QStringLiteral("%1 unpacks to more than 100 MB").arg(name));
            out.append(chunk, n);
        }
        file.close();
        // Some damage only shows when the entry is closed after its last byte, so the error state
        // is checked once more after close().
        if (file.getZipError() != UNZ_OK) fail(QStringLiteral("%1 is damaged (zip error %2)").arg(name).arg(file.getZipError()));
        return out;
    }

private:
    // buffer_ is declared before zip_, so it is built first and destroyed last, and zip_ never
    // outlives the device it reads.
    QBuffer buffer_;
    QuaZip zip_;
    QHash<QString, QString> names_;
};

// QXmlStreamReader stops at its first error and then reports atEnd(), so every read loop here ends
// normally. This call, made after the loop, is what turns that error into an XlsxError with the
// reader's line.
void throwIfBad(const QXmlStreamReader &xml, const QString &part) {
    if (xml.hasError())
        fail(QStringLiteral("%1 does not decode: %2 (line %3)").arg(part, xml.errorString()).arg(xml.lineNumber()));
}

// "xl/workbook.xml" gives "xl/", and a part with no slash, such as the empty name used for the
// package root, gives "".
QString folderOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a package part name: absolute ("/xl/x.xml") or relative to the source's folder.
QString resolve(const QString &sourceFolder, const QString &target) {
    // From folder "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and from
    // "xl/drawings/", "../media/a.png" gives "xl/media/a.png". A ".." at the top is dropped, not
    // kept, so the result always stays inside the package.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name gives "_rels/.rels", which
// is how readWorkbook reaches the package's root relationships.
QString relsPartOf(const QString &part) {
    const int slash = part.lastIndexOf(u'/');
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// One entry of a .rels part. The target is already resolved against the source's folder, so it can
// be passed straight to Package.
struct Relationship {
    QString type;
    QString target; // resolved part name
};

// Returns the relationships keyed by Id. A missing .rels part gives an empty map, not an error,
// and when an Id repeats, the later entry replaces the earlier.
QHash<QString, Relationship> readRelationships(Package &package, const QString &sourcePart) {
    QHash<QString, Relationship> rels;
    const QString relsPart = relsPartOf(sourcePart);
    if (!package.contains(relsPart)) return rels;
    QXmlStreamReader xml(package.read(relsPart));
    const QString folder = folderOf(sourcePart);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
        const auto a = xml.attributes();
        // External targets point outside the package, so they could never be read as parts.
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(), resolve(folder, a.value(QLatin1String("Target")).toString())});
    }
    throwIfBad(xml, relsPart);
    return rels;
}

// Walks every element of a document; f sees each start element.
template <typename F>
void eachStart(QXmlStreamReader &xml, F &&f) {
    // f may read further from xml itself, as readSharedStrings does through richText, and the loop
    // then carries on after whatever f consumed.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) f();
    }
}

// The text of an si or is element: t elements joined, phonetic runs (rPh) left out.
QString richText(QXmlStreamReader &xml) {
    // Must be called right after the si or is start element has been read. The loop stops at the
    // first end element met at depth 0, which is that root's end. For
    // <si><r><t>ab</t></r><r><t>c</t></r><rPh><t>x</t></rPh></si> the result is "abc".
    QString out;
    int phonetic = 0;
    // Open elements inside the root; the root's own end element ends the text.
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                // readElementText consumes the t element's end as well.
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // A t inside an rPh is read, so that its end tag is consumed, but its text is
                // dropped.
                if (phonetic == 0) out = out.isEmpty() ? t : out + t;
                continue;
            }
            ++depth;
            if (xml.name() == u"rPh") ++phonetic;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) break;
            --depth;
            if (xml.name() == u"rPh") --phonetic;
        }
    }
    return out;
}

// The position of each si in the vector is the index that an "s" cell's value refers to in
// cellText. The order therefore has to follow the document, and no si may be skipped.
std::vector<QString> readSharedStrings(Package &package, const QString &part) {
    std::vector<QString> strings;
    QXmlStreamReader xml(package.read(part));
    eachStart(xml, [&] {
        if (xml.name() == u"sst") {
            bool ok = false;
            const qint64 unique = xml.attributes().value(QLatin1String("uniqueCount")).toLongLong(&ok);
            // uniqueCount only pre-sizes the vector, and only when it lies between 1 and 10
            // million. Any other count leaves the vector to grow as the si elements come.
            if (ok && unique > 0 && unique < 10'000'000) strings.reserve(size_t(unique));
        } else if (xml.name() == u"si") {
            strings.push_back(richText(xml));
        }
    });
    throwIfBad(xml, part);
    return strings;
}

// Whether a number format shows a date or a time: the built-in date ids, or a format code with
// date or time letters outside quotes and brackets.
bool isDateFormat(int id, const QString &code) {
    // A number format id in these built-in ranges counts as a date whatever its code says; id 14
    // with an empty code returns true.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    // A non-date built-in id has no custom code, so it stops here as not a date.
    if (code.isEmpty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Quoted literals are passed over. A backslash escape, a _ spacing char or a * fill char
        // also skips the character that follows, so "\d" is not taken as a day.
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'\\' || c == u'_' || c == u'*') ++i;
        else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; [Red] or [$-409] are not.
            const int close = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            // "[h]:mm" returns true here. "[Red]0.00" and "[$-409]" only raise bracket, and their
            // letters are then ignored until the matching ']'.
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's') &&
                inner.count(inner[0]) == inner.size())
                return true;
            ++bracket;
        } else if (c == u']') --bracket;
        else if (bracket == 0) {
            const QChar l = c.toLower();
            // Only y, d, h and s decide. A code whose only date letter is m, such as "mm", is not
            // taken as a date; "yyyy-mm-dd" returns at its first y.
            if (l == u'y' || l == u'd' || l == u'h' || l == u's') return true;
        }
    }
    return false;
}

// Per cell style index: whether its number format is a date.
std::vector<bool> readDateStyles(Package &package, const QString &part) {
    QHash<int, QString> codes;
    std::vector<bool> dateStyle;
    QXmlStreamReader xml(package.read(part));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto a = xml.attributes();
            // Custom codes are gathered from numFmt as they come. An xf is then matched against
            // the codes already seen, and a built-in id finds none and falls back to the id
            // ranges.
            if (xml.name() == u"numFmt") codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == u"cellXfs") inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                dateStyle.push_back(isDateFormat(id, codes.value(id)));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    throwIfBad(xml, part);
    return dateStyle;
}

QString dateText(double serial, bool date1904) {
    // A non-finite, negative or too large serial is shown as a plain number, not as a date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return numberCellText(QString::number(serial, 'g', 17));
    // Whole seconds; the 1900 system counts from 1899-12-30 (its false 1900-02-29 included).
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate day = epoch.addDays(seconds / 86400);
    const qint64 inDay = seconds % 86400;
    const QTime time = QTime(0, 0).addSecs(int(inDay));
    // In the 1900 system, a serial below 1 is a time of day alone: 0.25 gives "06:00:00".
    if (serial < 1.0 && !date1904) return time.toString(QStringLiteral("HH:mm:ss"));
    // A whole serial gives only the ISO date. Any other serial gives the date and the time joined
    // by 'T'.
    if (inDay == 0) return day.toString(Qt::ISODate);
    return day.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
}

// "B12" -> column 1 (row ignored); -1 when there are no letters.
int columnOf(QStringView ref) {
    // "B12" gives 1 and "AA1" gives 26. A reference of four letters or more returns kMaxColumns,
    // which beginCell rejects, and one with no letters returns -1, which beginCell reads as "next
    // column".
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
        else break;
        if (++letters > 3) return kMaxColumns;
    }
    return letters == 0 ? -1 : col - 1;
}

// Filled once per workbook before any sheet is read, and then only read. dateStyles is indexed by
// the s attribute of a cell, and sharedStrings by the value of an "s" cell.
struct Context {
    std::vector<QString> sharedStrings;
    std::vector<bool> dateStyles;
    bool date1904 = false;
};

// Turns one cell's raw value into its text by type. "s" looks up the shared string, "b" becomes
// TRUE or FALSE, "str", "inlineStr" and "e" pass through unchanged, and "d" is trimmed ISO text.
// Anything else, unknown types included, goes the number way, which becomes a date when the cell's
// style is a date style.
QString cellText(QStringView type, const QString &value, int style, const Context &ctx, const QString &part) {
    if (type == u"s") {
        bool ok = false;
        const qint64 index = value.trimmed().toLongLong(&ok);
        // An index that does not parse or falls outside the table fails. With no shared-strings
        // part the table is empty, so every "s" cell fails.
        if (!ok || index < 0 || index >= qint64(ctx.sharedStrings.size()))
            fail(QStringLiteral("%1 refers to shared string %2, which does not exist").arg(part, value));
        return ctx.sharedStrings[size_t(index)];
    }
    // Only "1" and "true" in any case give TRUE; every other value, an empty one included, gives
    // FALSE.
    if (type == u"b") return value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("TRUE")
                                 : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr" || type == u"e") return value;
    if (type == u"d") {
        QString iso = value.trimmed();
        // A trailing Z is removed first, so a value ending in "T00:00:00Z" also loses its midnight
        // time and keeps only the date.
        if (iso.endsWith(u'Z')) iso.chop(1);
        if (iso.endsWith(QStringLiteral("T00:00:00"))) iso.chop(9);
        return iso;
    }
    if (value.isEmpty()) return value;
    if (style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)]) {
        // A value that does not parse as a number, even under a date style, falls through to
        // numberCellText.
        if (const auto serial = parseDouble(value)) return dateText(*serial, ctx.date1904);
    }
    return numberCellText(value);
}

// Where the cells of a sheet go: rows and cells placed as their references say (or after the one
// before), then padded to the used area.
class SheetGrid {
public:
    // row_ and col_ are the current 0-based position, and -1 means none yet. lastRow_ and lastCol_
    // track the furthest cell that was put, and finish() pads to them.
    SheetGrid(const QString &name, const QString &part) : sheet_{name, {}}, part_(part) {}

    // A row start: its r attribute read as a number (ok false when absent or not a number).
    void beginRow(int n, bool ok) {
        // r="5" moves to row 4. A row with no r, or with one that does not parse, takes the row
        // after the previous one, so the first such row is row 0. r="0" gives -1 and fails.
        row_ = ok ? n - 1 : row_ + 1;
        col_ = -1;
        if (row_ < 0 || row_ >= kMaxRows) fail(QStringLiteral("%1 has a row outside the sheet").arg(part_));
    }
    // A cell start: the column of its reference, -1 when it has none.
    void beginCell(int refCol) {
        // col_ is reset at each row, so the first cell without a reference lands in column 0 and
        // each later one lands right of the cell before. A c that comes before any row is put in
        // row 0.
        col_ = refCol >= 0 ? refCol : col_ + 1;
        if (row_ < 0) row_ = 0;
        if (col_ >= kMaxColumns) fail(QStringLiteral("%1 has a cell outside the sheet").arg(part_));
    }
    void put(QString text) {
        auto &rows = sheet_.rows;
        // Rows and cells grow only as far as needed, and any gaps stay empty. When two cells name
        // the same position, the later one wins.
        if (size_t(row_) >= rows.size()) rows.resize(size_t(row_) + 1);
        auto &cells = rows[size_t(row_)];
        if (size_t(col_) >= cells.size()) cells.resize(size_t(col_) + 1);
        cells[size_t(col_)] = std::move(text);
        lastRow_ = std::max(lastRow_, row_);
        lastCol_ = std::max(lastCol_, col_);
    }
    Sheet finish() {
        // Cells at A1 and C3 give 3 rows of 3 cells each. With no cell put, lastRow_ is -1 and the
        // sheet ends with no rows. Cells that had no value never reach put(), so they do not widen
        // the sheet.
        sheet_.rows.resize(size_t(lastRow_ + 1));
        for (auto &cells : sheet_.rows) cells.resize(size_t(lastCol_ + 1));
        return std::move(sheet_);
    }

private:
    Sheet sheet_;
    QString part_;
    int row_ = -1;
    int col_ = -1;
    int lastRow_ = -1;
    int lastCol_ = -1;
};

// The reference reader for a sheet. It is used when the scanner gives up, and its errors are the
// ones the user sees. Elements are matched by local name.
Sheet readSheetXml(const QByteArray &bytes, const QString &name, const QString &part, const Context &ctx) {
    SheetGrid grid(name, part);
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView element = xml.name();
        if (element == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            // An empty r is read as absent (ok false), and so is a value toInt cannot read;
            // beginRow then takes the next row.
            const int n = r.isEmpty() ? 0 : r.toInt(&ok);
            grid.beginRow(n, ok);
        } else if (element == u"c") {
            const auto a = xml.attributes();
            const auto ref = a.value(QLatin1String("r"));
            grid.beginCell(ref.isEmpty() ? -1 : columnOf(ref));
            const QStringView type = a.value(QLatin1String("t"));
            // A missing s gives -1, which is no style. An s that does not parse becomes 0, which
            // is what toInt returns, and the scanner copies that.
            const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
            QString value;
            bool hasValue = false;
            // The cell's children: v (value or cached formula result), is (inline string), f (ignored).
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml.name() == u"v") {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        value = richText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    break;
                }
            }
            // A cell without v or is has still moved the column, so a later cell without a
            // reference goes right of it, but nothing is placed.
            if (!hasValue) continue;
            grid.put(cellText(type.isEmpty() ? QStringView(u"n") : type, value, style, ctx, part));
        }
    }
    throwIfBad(xml, part);
    return grid.finish();
}

// ---- the sheet scanner ----
//
// A worksheet is by far the largest part of a workbook, and QXmlStreamReader spends most of an
// import's time turning its markup into strings nobody keeps. The scanner below reads the sheet
// bytes directly: UTF-8 only, and it checks what a parser must (names, nesting, attributes,
// entities, characters, namespace prefixes). Anything it does not take on (another encoding, a
// document type, a name outside ASCII) or finds wrong sends the sheet to readSheetXml, which then
// reads it or says why it cannot, in the same words as always.

struct NotForScanner {};
// NotForScanner is caught only in readSheet, which then hands the whole sheet to readSheetXml.
[[noreturn]] void giveUp() { throw NotForScanner{}; }

// Whether bytes are well-formed UTF-8 made only of characters XML allows.
bool isXmlUtf8(const char *begin, const char *end) {
    // The constructor checks the whole document here once, so the rest of the scanner can treat
    // any byte of 0x80 or above as part of a valid character.
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kSpaces = 0x2020202020202020ULL;
    while (p < e) {
        // Eight printable ASCII bytes at a time.
        if (e - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            // This is true only when all eight bytes lie between 0x20 and 0x7F. A byte below 0x20
            // sets its own high bit when 0x20 is subtracted, whatever borrow comes in, and a byte
            // of 0x80 or above sets it through the OR.
            if (((w | (w - kSpaces)) & kHigh) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            // Control characters other than tab, line feed and carriage return are not allowed in
            // XML.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++p;
            continue;
        }
        int more;
        uint32_t cp;
        // The lead-byte ranges reject C0, C1 and F5 and above outright. E2 82 AC gives U+20AC,
        // while ED A0 80 decodes to U+D800 and is rejected below.
        if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
        else return false;
        // A sequence cut short by the end of the data fails.
        if (e - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates, U+FFFE/U+FFFF and beyond U+10FFFF.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        p += more + 1;
    }
    return true;
}

// Names are ASCII only here. readName gives up on anything else, so the full parser handles it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// cp has already been checked by entity(), so it is at most U+10FFFF and is never a surrogate.
void appendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The reference at p ('&' ... ';'): appends its character when out is given; returns the byte after ';'.
const char *entity(const char *p, const char *end, std::string *out) {
    // The ';' is looked for only within 12 bytes, which is room enough for the longest reference
    // this accepts, "&#x10FFFF;" at 10 bytes. Longer names give up.
    const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(std::min<ptrdiff_t>(end - p, 12))));
    if (!semi) giveUp();
    const std::string_view name(p + 1, size_t(semi - p - 1));
    char named = 0;
    if (name == "amp") named = '&';
    else if (name == "lt") named = '<';
    else if (name == "gt") named = '>';
    else if (name == "quot") named = '"';
    else if (name == "apos") named = '\'';
    if (named) {
        if (out) *out += named;
        return semi + 1;
    }
    // Any name besides the five predefined ones, like a reference to a declared entity, is left to
    // the full parser.
    if (name.size() < 2 || name[0] != '#') giveUp();
    // Only a lowercase x marks hex. "&#X41;" fails on its digits and gives up, which leaves the
    // verdict on it to the full parser.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) giveUp();
    uint32_t cp = 0;
    for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        else giveUp();
        cp = cp * (hex ? 16 : 10) + uint32_t(v);
        // Checked at each digit, so cp cannot overflow however many digits come; "&#x41;" gives
        // 'A' and "&#60;" gives '<'.
        if (cp > 0x10FFFF) giveUp();
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    // NUL, the other control characters, the surrogates, U+FFFE and U+FFFF are not XML characters
    // and give up.
    if (!allowed) giveUp();
    if (out) appendUtf8(*out, cp);
    return semi + 1;
}

// A forward-only reader over the sheet bytes. Every name, attribute and text it returns is a view
// into those bytes, so the QByteArray has to outlive it. open_ is the stack of open elements and
// prefixes_ the namespace prefixes in scope. Each next() replaces the state that the accessors
// report.
class SheetScanner {
public:
    struct Attribute {
        std::string_view name;
        std::string_view raw; // between the quotes, references not yet replaced
    };
    enum class Token { start, end, text, done };

    explicit SheetScanner(const QByteArray &xml) : p_(xml.constData()), end_(xml.constData() + xml.size()) {
        // A UTF-8 byte order mark is skipped before the check. A declaration is handled only when
        // it is the first thing in the document.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (!isXmlUtf8(p_, end_)) giveUp();
        // "<?xml" has to be followed by white space here. A name such as "<?xml-stylesheet" goes
        // through instruction() as an ordinary processing instruction.
        if (end_ - p_ >= 6 && std::memcmp(p_, "<?xml", 5) == 0 && isSpace(p_[5])) declaration();
    }

    // The next start or end element or piece of text; comments and processing instructions are passed over.
    Token next() {
        for (;;) {
            if (p_ >= end_) {
                // Reaching the end with elements still open, or with no root at all, gives up.
                if (!open_.empty() || !rootSeen_) giveUp();
                return Token::done;
            }
            if (*p_ != '<') {
                text();
                // Text outside the root may only be white space, and it is dropped, not returned.
                if (open_.empty()) {
                    for (const char *c = text_.data(); c < text_.data() + text_.size(); ++c)
                        if (!isSpace(*c)) giveUp();
                    continue;
                }
                return Token::text;
            }
            if (end_ - p_ < 2) giveUp();
            const char second = p_[1];
            if (second == '/') {
                endTag();
                return Token::end;
            }
            if (second == '?') {
                instruction();
                continue;
            }
            if (second == '!') {
                if (startsWith("<!--")) {
                    comment();
                    continue;
                }
                if (startsWith("<![CDATA[") && !open_.empty()) {
                    cdata();
                    return Token::text;
                }
                // Any other "<!" form, such as a document type, is left to the full parser.
                giveUp(); // a document type, or CDATA outside the root
            }
            startTag();
            return Token::start;
        }
    }

    // Of the last start element: its name without prefix, whether it was empty (<x/>), its attributes.
    std::string_view name() const { return local_; }
    bool emptyElement() const { return empty_; }
    const std::vector<Attribute> &attributes() const { return attributes_; }
    // Compares the qualified name exactly, so "r" finds only an unprefixed r attribute, not one
    // written "x:r".
    const Attribute *attribute(std::string_view qualified) const {
        for (const Attribute &a : attributes_)
            if (a.name == qualified) return &a;
        return nullptr;
    }
    // The last end element's name without prefix.
    std::string_view endName() const { return local_; }

    // The last text token, appended with references replaced and line ends made "\n".
    void appendText(std::string &out) const {
        // CDATA text keeps every '&' as it is, while ordinary text has its references replaced. In
        // both, the line ends are normalized, so "a&amp;b\r\nc" gives "a&b\nc".
        if (cdata_) {
            appendNormalized(out, text_, false);
            return;
        }
        appendNormalized(out, text_, true);
    }
    // Whether the last text token is plain bytes: no reference, no carriage return.
    bool textIsPlain() const { return plain_; }
    std::string_view rawText() const { return text_; }

    // An attribute's value as a parser gives it: references replaced, white space made spaces.
    static void attributeValue(const Attribute &a, std::string &out) {
        // Clears out first. Each tab, line feed or carriage return becomes a space, and a CR LF
        // pair becomes one space. Characters produced by references are not touched, so "a\tb"
        // gives "a b" while "a&#9;b" keeps its tab.
        out.clear();
        const char *p = a.raw.data();
        const char *end = p + a.raw.size();
        while (p < end) {
            const char c = *p;
            if (c == '&') {
                p = entity(p, end, &out);
                continue;
            }
            if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
            out += isSpace(c) ? ' ' : c;
            ++p;
        }
    }

    // Skips the rest of the element just started.
    void skipElement() {
        // Must be called right after a start token. An empty element has no content, so it returns
        // at once; otherwise it returns after the matching end tag.
        if (empty_) return;
        for (int depth = 0;;) {
            const Token t = next();
            if (t == Token::start && !empty_) ++depth;
            else if (t == Token::end && depth-- == 0) return;
        }
    }

private:
    bool startsWith(const char *s) const {
        const size_t n = std::strlen(s);
        return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }

    // "version" has to appear in the declaration. An encoding, when given, has to be utf-8 or utf8
    // in any case, and any other encoding gives up. A declaration with no "?>" gives up through
    // find().
    void declaration() {
        const char *close = find("?>", p_);
        const std::string_view decl(p_, size_t(close - p_));
        if (decl.find("version") == std::string_view::npos) giveUp();
        const size_t enc = decl.find("encoding");
        if (enc != std::string_view::npos) {
            size_t q = decl.find_first_of("\"'", enc);
            if (q == std::string_view::npos) giveUp();
            const size_t qe = decl.find(decl[q], q + 1);
            if (qe == std::string_view::npos) giveUp();
            const QByteArray name = QByteArray(decl.data() + q + 1, qsizetype(qe - q - 1)).toLower();
            if (name != "utf-8" && name != "utf8") giveUp();
        }
        p_ = close + 2;
    }

    // The first occurrence of s from p, or a give-up when there is none.
    const char *find(const char *s, const char *from) const {
        // Callers never get a null pointer back, because a missing s gives up.
        const size_t n = std::strlen(s);
        const std::string_view hay(from, size_t(end_ - from));
        const size_t at = hay.find(std::string_view(s, n));
        if (at == std::string_view::npos) giveUp();
        return from + at;
    }

    void instruction() {
        const char *target = p_ + 2;
        const char *t = target;
        while (t < end_ && isNameChar(*t)) ++t;
        // A processing instruction needs a target name, and a target of "xml" in any case is
        // reserved, so a declaration met anywhere but at the start gives up. After the target must
        // come white space or the "?>" itself.
        if (t == target) giveUp();
        if (t - target == 3 && QByteArrayView(target, 3).compare("xml", Qt::CaseInsensitive) == 0) giveUp();
        const char *close = find("?>", t);
        if (close != t && !isSpace(*t)) giveUp();
        p_ = close + 2;
    }

    void comment() {
        // "--" may not appear inside a comment, so the first "--" has to be the one before '>'.
        // "<!-- a -- b -->" gives up.
        const char *close = find("--", p_ + 4);
        if (close + 2 >= end_ || close[2] != '>') giveUp();
        p_ = close + 3;
    }

    void cdata() {
        const char *body = p_ + 9;
        const char *close = find("]]>", body);
        // The text ends at the first "]]>". It stays a view into the document, and appendText adds
        // it without replacing references.
        text_ = std::string_view(body, size_t(close - body));
        cdata_ = true;
        plain_ = text_.find('\r') == std::string_view::npos;
        p_ = close + 3;
    }

    // Scans up to the next '<'. References are only checked here and are decoded later in
    // appendText, and "]]>" inside plain text gives up.
    void text() {
        const char *start = p_;
        bool plain = true;
        const char *p = p_;
        while (p < end_) {
            const char c = *p;
            if (c == '<') break;
            if (c == '&') {
                plain = false;
                p = entity(p, end_, nullptr);
                continue;
            }
            if (c == '\r') plain = false;
            else if (c == '>' && p - start >= 2 && p[-1] == ']' && p[-2] == ']') giveUp();
            ++p;
        }
        text_ = std::string_view(start, size_t(p - start));
        cdata_ = false;
        plain_ = plain;
        p_ = p;
    }

    // "a\r\nb\rc" gives "a\nb\nc". A CR LF pair becomes a single line feed, just as a lone CR
    // does.
    static void appendNormalized(std::string &out, std::string_view text, bool references) {
        const char *p = text.data();
        const char *end = p + text.size();
        while (p < end) {
            const char c = *p;
            if (references && c == '&') {
                p = entity(p, end, &out);
                continue;
            }
            if (c == '\r') {
                out += '\n';
                if (p + 1 < end && p[1] == '\n') ++p;
            } else {
                out += c;
            }
            ++p;
        }
    }

    // A name that runs into a byte of 0x80 or above gives up instead of ending there, so a
    // non-ASCII name is never cut short.
    std::string_view readName() {
        const char *start = p_;
        if (p_ >= end_ || !isNameStart(*p_)) giveUp();
        while (p_ < end_ && isNameChar(*p_)) ++p_;
        // A name outside ASCII is left to the full parser.
        if (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80) giveUp();
        return std::string_view(start, size_t(p_ - start));
    }

    void skipSpaces() {
        while (p_ < end_ && isSpace(*p_)) ++p_;
    }

    // The part of a qualified name after its prefix; a prefix must be declared (xml always is).
    std::string_view localOf(std::string_view qualified, bool attribute) const {
        // With xmlns:x declared on the element or on an ancestor, "x:c" gives "c", and an
        // unprefixed name is returned whole. This lets the scanner match elements by local name
        // the way readSheetXml does. A prefix not in scope gives up.
        const size_t colon = qualified.find(':');
        if (colon == std::string_view::npos) return qualified;
        const std::string_view prefix = qualified.substr(0, colon);
        const std::string_view local = qualified.substr(colon + 1);
        if (prefix.empty() || local.empty() || local.find(':') != std::string_view::npos) giveUp();
        // On an attribute, the xmlns prefix is the declaration itself, so it needs no declaration
        // of its own.
        if (prefix == "xml" || (attribute && prefix == "xmlns")) return local;
        for (const auto &d : prefixes_)
            if (d.first == prefix) return local;
        giveUp();
    }

    void startTag() {
        // p_ is on '<'. A start tag met after the root has closed would be a second root.
        ++p_;
        if (open_.empty() && rootSeen_) giveUp(); // a second root
        const std::string_view qualified = readName();
        attributes_.clear();
        for (;;) {
            const bool spaced = p_ < end_ && isSpace(*p_);
            skipSpaces();
            if (p_ >= end_) giveUp();
            if (*p_ == '>' || *p_ == '/') break;
            // Each attribute has to be preceded by white space, so <c r="A1"s="1"> gives up.
            if (!spaced) giveUp();
            Attribute a;
            a.name = readName();
            skipSpaces();
            if (p_ >= end_ || *p_ != '=') giveUp();
            ++p_;
            skipSpaces();
            if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) giveUp();
            const char quote = *p_++;
            const char *value = p_;
            const char *close = static_cast<const char *>(std::memchr(p_, quote, size_t(end_ - p_)));
            if (!close) giveUp();
            const std::string_view raw(value, size_t(close - value));
            // A '<' in a value is not allowed. Each '&' is checked as a reference, without
            // decoding, so a bad one gives up now instead of when the value is read.
            if (raw.find('<') != std::string_view::npos) giveUp();
            for (size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', amp + 1))
                entity(raw.data() + amp, raw.data() + raw.size(), nullptr);
            a.raw = raw;
            p_ = close + 1;
            // A duplicate attribute, compared by qualified name, makes the document not
            // well-formed.
            for (const Attribute &other : attributes_)
                if (other.name == a.name) giveUp();
            attributes_.push_back(a);
        }
        empty_ = *p_ == '/';
        if (empty_) {
            ++p_;
            if (p_ >= end_ || *p_ != '>') giveUp();
        }
        ++p_;
        // Prefixes are recorded at the depth before this element is pushed, so they are already in
        // scope for the element's own name and attributes. They are dropped when its end tag
        // comes, or right away when the element is empty.
        const size_t depth = open_.size();
        for (const Attribute &a : attributes_) {
            if (a.name.substr(0, 6) != "xmlns:") continue;
            // An empty value may not be bound to a prefix, so xmlns:p="" gives up.
            if (a.raw.empty()) giveUp();
            prefixes_.emplace_back(a.name.substr(6), depth);
        }
        // Each attribute prefix is checked for being declared; only the giving up matters, the
        // local name is discarded.
        for (const Attribute &a : attributes_) (void)localOf(a.name, true);
        local_ = localOf(qualified, false);
        rootSeen_ = true;
        if (empty_) dropPrefixes(depth);
        else open_.push_back(qualified);
    }

    void endTag() {
        // An end tag may have white space before its '>'. It must close the innermost open element
        // under exactly the same qualified name.
        p_ += 2;
        const std::string_view qualified = readName();
        skipSpaces();
        if (p_ >= end_ || *p_ != '>') giveUp();
        ++p_;
        if (open_.empty() || open_.back() != qualified) giveUp();
        local_ = localOf(qualified, false);
        open_.pop_back();
        // After the pop, open_.size() equals this element's own depth, so its declarations go out
        // of scope. When the root closes, every prefix is gone.
        dropPrefixes(open_.size());
    }

    void dropPrefixes(size_t depth) {
        while (!prefixes_.empty() && prefixes_.back().second >= depth) prefixes_.pop_back();
    }

    // p_ is the read position in the document, and end_ is one past its last byte.
    const char *p_;
    const char *end_;
    std::vector<std::string_view> open_;
    std::vector<std::pair<std::string_view, size_t>> prefixes_; // declared prefix, depth of its element
    std::vector<Attribute> attributes_;
    // local_ is set by both startTag and endTag, which is why name() and endName() return the same
    // field.
    std::string_view local_;
    std::string_view text_;
    bool empty_ = false;
    bool cdata_ = false;
    bool plain_ = true;
    // Becomes true at the first start tag. next() and startTag use it to reject a missing root or
    // a second one.
    bool rootSeen_ = false;
};

// An attribute as a number the way QStringView::toInt reads it; ok false when it is none.
int attributeInt(const SheetScanner::Attribute &a, std::string &buffer, bool *ok) {
    // One to nine plain digits cannot overflow an int and are read directly, so "0012" gives 12.
    // Anything else is decoded and parsed by QString::toInt, the same way readSheetXml reads it.
    const std::string_view raw = a.raw;
    if (!raw.empty() && raw.size() <= 9 && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = 0;
        for (char c : raw) n = n * 10 + (c - '0');
        *ok = true;
        return n;
    }
    SheetScanner::attributeValue(a, buffer);
    return QString::fromUtf8(buffer.data(), qsizetype(buffer.size())).toInt(ok);
}

// The UTF-8 text of the element just started, its children's text included, into buffer.
void elementBytes(SheetScanner &xml, std::string &buffer) {
    // Collects the text of all descendants, not their markup. The buffer is cleared first, and an
    // empty element leaves it empty and reads nothing more.
    buffer.clear();
    if (xml.emptyElement()) return;
    for (int depth = 0;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::text) xml.appendText(buffer);
        else if (token == SheetScanner::Token::start && !xml.emptyElement()) ++depth;
        else if (token == SheetScanner::Token::end && depth-- == 0) break;
    }
}

// Converts the bytes gathered in buffer into a QString.
QString elementText(SheetScanner &xml, std::string &buffer) {
    elementBytes(xml, buffer);
    return QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
}

// As richText: t elements joined, phonetic runs left out.
QString scannedRichText(SheetScanner &xml, std::string &buffer) {
    // Has to produce the same text as richText. The difference is that an empty child is only a
    // start here, so it must not raise depth.
    QString out;
    if (xml.emptyElement()) return out;
    int phonetic = 0;
    int depth = 0;
    for (;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::start) {
            if (xml.name() == "t") {
                const QString t = elementText(xml, buffer);
                if (phonetic == 0) out = out.isEmpty() ? t : out + t;
                continue;
            }
            if (xml.emptyElement()) continue;
            ++depth;
            // name() here also serves the end branch below, since endTag updates the same field,
            // so the phonetic count goes up and down in pairs.
            if (xml.name() == "rPh") ++phonetic;
        } else if (token == SheetScanner::Token::end) {
            if (depth == 0) break;
            --depth;
            if (xml.name() == "rPh") --phonetic;
        }
    }
    return out;
}

Sheet scanSheet(const QByteArray &bytes, const QString &name, const QString &part, const Context &ctx) {
    // Builds the same grid as readSheetXml does, in the same order of calls, so either reader
    // gives the same sheet.
    SheetGrid grid(name, part);
    SheetScanner xml(bytes);
    std::string buffer;
    std::string attribute;
    // Numbers repeat down a column (prices, quantities, units of measure): the text of each
    // distinct one, as a date or not, is worked out once per sheet.
    std::unordered_map<std::string, QString> numbers;
    std::string number;
    // Every date style gives the same text for a value, and so does every other style, so the key
    // is the value's raw bytes with 'd' or 'n' put in front. Twelve cells of "12.5" in a non-date
    // style compute "n12.5" once. Keys of at most 33 bytes and a cache of at most 8192 entries
    // keep its memory bounded, and any value outside that is computed every time.
    const auto numberText = [&](int style) {
        const bool dated = style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)];
        number.insert(number.begin(), dated ? 'd' : 'n');
        if (const auto known = numbers.find(number); known != numbers.end()) return known->second;
        const QString raw = QString::fromUtf8(number.data() + 1, qsizetype(number.size() - 1));
        const QString text = cellText(u"n", raw, style, ctx, part);
        if (number.size() <= 33 && numbers.size() < 8192) numbers.emplace(number, text);
        return text;
    };
    for (;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::done) break;
        if (token != SheetScanner::Token::start) continue;
        const std::string_view element = xml.name();
        if (element == "row") {
            bool ok = false;
            const SheetScanner::Attribute *r = xml.attribute("r");
            // Same rule as readSheetXml: an r that is missing or empty counts as absent (ok
            // false).
            const int n = r && !r->raw.empty() ? attributeInt(*r, attribute, &ok) : 0;
            grid.beginRow(n, ok);
        } else if (element == "c") {
            const SheetScanner::Attribute *ref = xml.attribute("r");
            int refCol = -1;
            if (ref && !ref->raw.empty()) {
                SheetScanner::attributeValue(*ref, attribute);
                char16_t wide[8];
                size_t n = 0;
                // Each byte widens to one char16_t. A non-ASCII byte is not a letter, so columnOf
                // stops there.
                for (; n < attribute.size() && n < 8; ++n) wide[n] = char16_t(static_cast<unsigned char>(attribute[n]));
                // columnOf reads letters only, at most four.
                refCol = attribute.empty() ? -1 : columnOf(QStringView(wide, qsizetype(n)));
            }
            grid.beginCell(refCol);
            // The type as a short wide text; longer or odd ones go through a QString.
            char16_t typeChars[16];
            // type may view typeChars or typeText. Both are declared in this block, so they live
            // until the cellText call below.
            QString typeText;
            QStringView type = u"n";
            if (const SheetScanner::Attribute *t = xml.attribute("t"); t && !t->raw.empty()) {
                SheetScanner::attributeValue(*t, attribute);
                const bool ascii = std::all_of(attribute.begin(), attribute.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
                if (ascii && attribute.size() <= 16) {
                    for (size_t i = 0; i < attribute.size(); ++i) typeChars[i] = char16_t(attribute[i]);
                    type = QStringView(typeChars, qsizetype(attribute.size()));
                } else {
                    typeText = QString::fromUtf8(attribute.data(), qsizetype(attribute.size()));
                    type = typeText;
                }
            }
            int style = -1;
            if (const SheetScanner::Attribute *s = xml.attribute("s")) {
                bool ok = false;
                style = attributeInt(*s, attribute, &ok);
                // An s that does not parse becomes style 0, as QStringView::toInt gives in
                // readSheetXml. A missing s stays -1.
                if (!ok) style = 0;
            }
            // An empty <c/> has no children and no end token to wait for. It has already moved the
            // column.
            if (xml.emptyElement()) continue;
            // Only an absent t or t="n" keeps the value as raw bytes for the cache; every other
            // type reads v as text.
            const bool isNumber = type == u"n";
            bool numberRead = false; // the value is the text of a number's v, in `number`
            QString value;
            bool hasValue = false;
            for (;;) {
                const auto child = xml.next();
                if (child == SheetScanner::Token::start) {
                    if (xml.name() == "v" && isNumber) {
                        elementBytes(xml, number);
                        hasValue = numberRead = true;
                    } else if (xml.name() == "v") {
                        value = elementText(xml, buffer);
                        hasValue = true;
                    } else if (xml.name() == "is") {
                        // An is after a v replaces the value as text, as in readSheetXml, where
                        // the last child also wins.
                        numberRead = false;
                        value = scannedRichText(xml, buffer);
                        hasValue = true;
                    } else {
                        // Elements such as f are skipped through their matching end, so the first
                        // end seen in this loop is the cell's own.
                        xml.skipElement();
                    }
                } else if (child == SheetScanner::Token::end) {
                    break;
                }
            }
            if (!hasValue) continue;
            grid.put(numberRead ? numberText(style) : cellText(type, value, style, ctx, part));
        }
    }
    return grid.finish();
}

Sheet readSheet(Package &package, const QString &name, const QString &part, const Context &ctx) {
    // The bytes are held here for both tries: the scanner's views point into them, and
    // readSheetXml parses them again from the start.
    const QByteArray bytes = package.read(part);
    try {
        return scanSheet(bytes, name, part, ctx);
    } catch (const NotForScanner &) {
    } catch (const XlsxError &) {
        // Damage in the cells: the full parser finds it in document order and words it as always.
    }
    // Reached after either exception. The scanner's partial grid is dropped, and readSheetXml's
    // own errors go to the caller.
    return readSheetXml(bytes, name, part, ctx);
}

} // namespace

QString numberCellText(const QString &raw) {
    const std::optional<double> parsed = parseDouble(raw);
    // A value that is not a number comes back trimmed but otherwise unchanged.
    if (!parsed) return raw.trimmed();
    const double v = *parsed;
    if (!std::isfinite(v)) return shortestText(v);
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(v) > kExact) {
        QString text = shortestText(v);
        if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
        return text;
    }
    // A whole value within 2^53 fits a qint64 exactly: 3.0 gives "3" and -0.0 gives "0".
    if (v == std::trunc(v)) return QString::number(qint64(v));
    // Plain digits with the point in place, never an exponent.
    const ShortestDigits d = shortestDigits(v);
    QString digits = QString::number(d.digits);
    QString out;
    if (d.exponent >= 0) {
        out = digits + QString(d.exponent, u'0');
    } else {
        const int point = int(digits.size()) + d.exponent;
        out = point > 0 ? digits.left(point) + u'.' + digits.mid(point)
                        : QStringLiteral("0.") + QString(-point, u'0') + digits;
    }
    return d.negative ? u'-' + out : out;
}

Workbook readWorkbook(const QByteArray &bytes) {
    // The size is checked before unpacking; each entry's unpacked size is then capped in
    // Package::read.
    if (bytes.size() > kMaxFileBytes) fail(QStringLiteral("the file is larger than 100 MB"));
    Package package(bytes);

    // Used when the root relationships name no officeDocument target. If several match, whichever
    // the hash visits last wins.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &rel : readRelationships(package, QString())) {
        if (hasType(rel.type, u"officeDocument")) workbookPart = rel.target;
    }
    if (!package.contains(workbookPart)) fail(QStringLiteral("the file holds no workbook"));
    const auto rels = readRelationships(package, workbookPart);

    Context ctx;
    // A missing shared-strings part leaves the table empty, and a missing styles part means no
    // cell is read as a date.
    for (const Relationship &rel : rels) {
        if (hasType(rel.type, u"sharedStrings") && package.contains(rel.target))
            ctx.sharedStrings = readSharedStrings(package, rel.target);
        else if (hasType(rel.type, u"styles") && package.contains(rel.target))
            ctx.dateStyles = readDateStyles(package, rel.target);
    }

    struct Entry {
        QString name;
        QString part;
    };
    std::vector<Entry> entries;
    QXmlStreamReader xml(package.read(workbookPart));
    eachStart(xml, [&] {
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            // Only "1" and "true" turn on the 1904 system. It is read here, before any sheet,
            // because dateText needs it for every date cell.
            ctx.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            // The relationship id is r:id in either namespace.
            QString id;
            // The relationship id is taken from any attribute named id that has a namespace,
            // whatever its prefix.
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) id = attr.value().toString();
            const auto rel = rels.constFind(id);
            // Chart sheets and dialog sheets hold no cells.
            if (rel == rels.constEnd() || !hasType(rel->type, u"worksheet")) return;
            // Sheets keep the order in which the workbook lists them.
            entries.push_back({a.value(QLatin1String("name")).toString(), rel->target});
        }
    });
    throwIfBad(xml, workbookPart);

    Workbook workbook;
    workbook.sheets.reserve(entries.size());
    // Every sheet is read only after the workbook part is done, so ctx is complete when the first
    // cell is turned into text.
    for (const Entry &e : entries) workbook.sheets.push_back(readSheet(package, e.name, e.part, ctx));
    return workbook;
}

Workbook readWorkbookFile(const QString &path) {
    QFile file(path);
    // The open error is reported in QFile's own words.
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    if (file.size() > kMaxFileBytes) fail(QStringLiteral("the file is larger than 100 MB"));
    // Reading at most one byte past the limit lets readWorkbook's size check reject a file that
    // grew after size() was taken.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) fail(file.errorString());
    return readWorkbook(bytes);
}

} // namespace tillora::xlsx

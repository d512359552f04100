#include "services/xlsx_reader.h"

#include <cmath>
#include <optional>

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
constexpr int kMaxRows = 1048576;

[[noreturn]] void fail(const QString &reason) { throw XlsxError(reason.toStdString()); }

// Relationship types differ between the transitional and the strict namespace only in their prefix.
bool hasType(QStringView type, QStringView last) {
    return type.endsWith(u'/' + last.toString()) || type == last;
}

// The zip container with its entries found without regard to case.
class Package {
public:
    explicit Package(const QByteArray &bytes) : buffer_() {
        buffer_.setData(bytes);
        zip_.setIoDevice(&buffer_);
        if (!zip_.open(QuaZip::mdUnzip)) fail(QStringLiteral("the file is not a valid .xlsx workbook (zip error %1)").arg(zip_.getZipError()));
        for (const QString &name : zip_.getFileNameList()) names_.insert(name.toLower(), name);
    }

    bool contains(const QString &name) const { return names_.contains(name.toLower()); }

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
            if (out.size() + n > kMaxEntryBytes) fail(QStringLiteral("%1 unpacks to more than 100 MB").arg(name));
            out.append(chunk, n);
        }
        file.close();
        if (file.getZipError() != UNZ_OK) fail(QStringLiteral("%1 is damaged (zip error %2)").arg(name).arg(file.getZipError()));
        return out;
    }

private:
    QBuffer buffer_;
    QuaZip zip_;
    QHash<QString, QString> names_;
};

void throwIfBad(const QXmlStreamReader &xml, const QString &part) {
    if (xml.hasError())
        fail(QStringLiteral("%1 does not decode: %2 (line %3)").arg(part, xml.errorString()).arg(xml.lineNumber()));
}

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

struct Relationship {
    QString type;
    QString target; // resolved part name
};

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

// Walks every element of a document; f sees each start element.
template <typename F>
void eachStart(QXmlStreamReader &xml, F &&f) {
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) f();
    }
}

// The text of an si or is element: t elements joined, phonetic runs (rPh) left out.
QString richText(QXmlStreamReader &xml) {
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

std::vector<QString> readSharedStrings(Package &package, const QString &part) {
    std::vector<QString> strings;
    QXmlStreamReader xml(package.read(part));
    eachStart(xml, [&] {
        if (xml.name() == u"sst") {
            bool ok = false;
            const qint64 unique = xml.attributes().value(QLatin1String("uniqueCount")).toLongLong(&ok);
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
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'\\' || c == u'_' || c == u'*') ++i;
        else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; [Red] or [$-409] are not.
            const int close = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's') &&
                inner.count(inner[0]) == inner.size())
                return true;
            ++bracket;
        } else if (c == u']') --bracket;
        else if (bracket == 0) {
            const QChar l = c.toLower();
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
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return numberCellText(QString::number(serial, 'g', 17));
    // Whole seconds; the 1900 system counts from 1899-12-30 (its false 1900-02-29 included).
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate day = epoch.addDays(seconds / 86400);
    const qint64 inDay = seconds % 86400;
    const QTime time = QTime(0, 0).addSecs(int(inDay));
    if (serial < 1.0 && !date1904) return time.toString(QStringLiteral("HH:mm:ss"));
    if (inDay == 0) return day.toString(Qt::ISODate);
    return day.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
}

// "B12" -> column 1 (row ignored); -1 when there are no letters.
int columnOf(QStringView ref) {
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

struct Context {
    std::vector<QString> sharedStrings;
    std::vector<bool> dateStyles;
    bool date1904 = false;
};

QString cellText(QStringView type, const QString &value, int style, const Context &ctx, const QString &part) {
    if (type == u"s") {
        bool ok = false;
        const qint64 index = value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(ctx.sharedStrings.size()))
            fail(QStringLiteral("%1 refers to shared string %2, which does not exist").arg(part, value));
        return ctx.sharedStrings[size_t(index)];
    }
    if (type == u"b") return value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("TRUE")
                                 : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr" || type == u"e") return value;
    if (type == u"d") {
        QString iso = value.trimmed();
        if (iso.endsWith(u'Z')) iso.chop(1);
        if (iso.endsWith(QStringLiteral("T00:00:00"))) iso.chop(9);
        return iso;
    }
    if (value.isEmpty()) return value;
    if (style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)]) {
        if (const auto serial = parseDouble(value)) return dateText(*serial, ctx.date1904);
    }
    return numberCellText(value);
}

Sheet readSheet(Package &package, const QString &name, const QString &part, const Context &ctx) {
    Sheet sheet{name, {}};
    QXmlStreamReader xml(package.read(part));
    int row = -1;
    int col = -1;
    int lastRow = -1;
    int lastCol = -1;
    auto &rows = sheet.rows;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView element = xml.name();
        if (element == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = r.isEmpty() ? 0 : r.toInt(&ok);
            row = ok ? n - 1 : row + 1;
            col = -1;
            if (row < 0 || row >= kMaxRows) fail(QStringLiteral("%1 has a row outside the sheet").arg(part));
        } else if (element == u"c") {
            const auto a = xml.attributes();
            const auto ref = a.value(QLatin1String("r"));
            const int refCol = ref.isEmpty() ? -1 : columnOf(ref);
            col = refCol >= 0 ? refCol : col + 1;
            if (row < 0) row = 0;
            if (col >= kMaxColumns) fail(QStringLiteral("%1 has a cell outside the sheet").arg(part));
            const QStringView type = a.value(QLatin1String("t"));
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
            if (!hasValue) continue;
            QString text = cellText(type.isEmpty() ? QStringView(u"n") : type, value, style, ctx, part);
            if (size_t(row) >= rows.size()) rows.resize(size_t(row) + 1);
            auto &cells = rows[size_t(row)];
            if (size_t(col) >= cells.size()) cells.resize(size_t(col) + 1);
            cells[size_t(col)] = std::move(text);
            lastRow = std::max(lastRow, row);
            lastCol = std::max(lastCol, col);
        }
    }
    throwIfBad(xml, part);
    rows.resize(size_t(lastRow + 1));
    for (auto &cells : rows) cells.resize(size_t(lastCol + 1));
    return sheet;
}

} // namespace

QString numberCellText(const QString &raw) {
    const std::optional<double> parsed = parseDouble(raw);
    if (!parsed) return raw.trimmed();
    const double v = *parsed;
    if (!std::isfinite(v)) return shortestText(v);
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(v) > kExact) {
        QString text = shortestText(v);
        if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
        return text;
    }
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
    if (bytes.size() > kMaxFileBytes) fail(QStringLiteral("the file is larger than 100 MB"));
    Package package(bytes);

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &rel : readRelationships(package, QString())) {
        if (hasType(rel.type, u"officeDocument")) workbookPart = rel.target;
    }
    if (!package.contains(workbookPart)) fail(QStringLiteral("the file holds no workbook"));
    const auto rels = readRelationships(package, workbookPart);

    Context ctx;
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
            ctx.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            // The relationship id is r:id in either namespace.
            QString id;
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) id = attr.value().toString();
            const auto rel = rels.constFind(id);
            // Chart sheets and dialog sheets hold no cells.
            if (rel == rels.constEnd() || !hasType(rel->type, u"worksheet")) return;
            entries.push_back({a.value(QLatin1String("name")).toString(), rel->target});
        }
    });
    throwIfBad(xml, workbookPart);

    Workbook workbook;
    workbook.sheets.reserve(entries.size());
    for (const Entry &e : entries) workbook.sheets.push_back(readSheet(package, e.name, e.part, ctx));
    return workbook;
}

Workbook readWorkbookFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    if (file.size() > kMaxFileBytes) fail(QStringLiteral("the file is larger than 100 MB"));
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) fail(file.errorString());
    return readWorkbook(bytes);
}

} // namespace tillora::xlsx

#include "services/xlsx/xlsx_workbook.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "kevra/parallel.h"
#include "services/xlsx/cell_text.h"
#include "services/xlsx/part_file.h"

namespace tillora::xlsx {

namespace {

[[noreturn]] void writeFailed(const QString &text) { throw std::runtime_error(text.toStdString()); }

// The sheets are deflated at zlib's fastest level: a large sales history is mostly repeated markup,
// which level 1 packs nearly as small as the default level in a quarter of the time.
constexpr int kDeflateLevel = 1;

// Markup characters as references; a carriage return too, since a raw one reads back as a line feed.
void appendXml(std::string &out, const QByteArray &utf8) {
    for (const char ch : utf8) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        default: out += ch;
        }
    }
}

// Whether a UTF-16 unit of a text must be written as a cell text escape: control characters XML
// 1.0 cannot hold, U+FFFE and U+FFFF, and halves of a surrogate pair without the other half.
bool unitNeedsEscape(QStringView text, qsizetype i) {
    const char16_t u = text[i].unicode();
    if (u < 0x20) return u != '\t' && u != '\n' && u != '\r';
    if (u == 0xFFFE || u == 0xFFFF) return true;
    if (QChar::isHighSurrogate(u)) return i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(u)) return i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode());
    return false;
}

// The text with what XML cannot hold as "_xHHHH_", and "_" as "_x005F_" where the text would
// otherwise read as such an escape.
QString cellEscaped(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (unitNeedsEscape(text, i) || isEscapeAt(text, i)) {
            out += u"_x";
            out += QString::number(text[i].unicode(), 16).rightJustified(4, u'0').toUpper();
            out += u'_';
        } else {
            out += text[i];
        }
    }
    return out;
}

bool needsCellEscape(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (unitNeedsEscape(text, i) || (text[i] == u'_' && isEscapeAt(text, i))) return true;
    return false;
}

void appendCellText(std::string &out, const QString &text) {
    appendXml(out, needsCellEscape(text) ? cellEscaped(text).toUtf8() : text.toUtf8());
}

// Whether the text holds "_xHHHH_" as it is. openpyxl undoes the "_x005F_" before one only in
// the shared-string table, so such texts are written there: every reader then reads them back.
bool holdsEscape(const QString &text) {
    for (qsizetype i = text.indexOf(u"_x"); i >= 0; i = text.indexOf(u"_x", i + 1))
        if (isEscapeAt(text, i)) return true;
    return false;
}

// The texts of the shared-string table, and each one's index in it.
struct SharedTexts {
    std::vector<QString> texts;
    QHash<QString, qsizetype> index;
};

std::string escaped(const QString &text) {
    std::string out;
    appendCellText(out, text);
    return out;
}

// "A", "B", ... "Z", "AA", ...: a column's letters in a cell reference.
void appendColumn(std::string &out, size_t column) {
    char letters[4];
    int n = 0;
    for (size_t c = column + 1; c > 0; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
}

template <typename Number>
void appendNumber(std::string &out, Number value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value); // shortest that reads back
    if (error == std::errc()) out.append(digits, end);
}

// The <row> elements of rows [from, to), rows counted from 0.
void appendRows(std::string &out, const std::vector<XlsxWorkbook::Row> &rows, size_t from, size_t to,
                const SharedTexts &shared) {
    for (size_t r = from; r < to; ++r) {
        const std::string number = std::to_string(r + 1);
        out += "<row r=\"";
        out += number;
        out += "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const XlsxWorkbook::Cell &cell = rows[r][c];
            std::string reference;
            appendColumn(reference, c);
            reference += number;
            if (const QString *text = std::get_if<QString>(&cell)) {
                if (text->isEmpty()) continue; // an empty text is an empty cell
                if (!shared.index.isEmpty() && text->contains(u"_x")) {
                    if (const auto at = shared.index.constFind(*text); at != shared.index.constEnd()) {
                        out += "<c r=\"";
                        out += reference;
                        out += "\" t=\"s\"><v>";
                        out += std::to_string(*at);
                        out += "</v></c>";
                        continue;
                    }
                }
                // Always a string cell, so "=1+1" and "00123" stay texts.
                out += "<c r=\"";
                out += reference;
                out += "\" t=\"inlineStr\"><is><t";
                if (text->front().isSpace() || text->back().isSpace()) out += " xml:space=\"preserve\"";
                out += '>';
                appendCellText(out, *text);
                out += "</t></is></c>";
            } else if (const double *d = std::get_if<double>(&cell)) {
                if (!std::isfinite(*d)) continue; // no number cell can hold it
                out += "<c r=\"";
                out += reference;
                out += "\"><v>";
                appendNumber(out, *d);
                out += "</v></c>";
            } else {
                out += "<c r=\"";
                out += reference;
                out += "\"><v>";
                appendNumber(out, std::get<qint64>(cell));
                out += "</v></c>";
            }
        }
        out += "</row>";
    }
}

const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kRelationshipNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

// The package around the sheets: content types, relationships, the workbook and plain styles.
std::string contentTypes(size_t sheets, bool sharedStrings) {
    std::string xml = kXmlDeclaration;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    if (sharedStrings)
        xml += "<Override PartName=\"/xl/sharedStrings.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    for (size_t i = 1; i <= sheets; ++i)
        xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    xml += "</Types>";
    return xml;
}

std::string packageRelationships() {
    return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships +
           "\"><Relationship Id=\"rId1\" Type=\"" + kRelationshipNamespace +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

std::string workbookXml(const QStringList &names) {
    std::string xml = std::string(kXmlDeclaration) + "<workbook xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                      kRelationshipNamespace + "\"><sheets>";
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        xml += "<sheet name=\"" + escaped(names[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    }
    xml += "</sheets></workbook>";
    return xml;
}

std::string workbookRelationships(size_t sheets, bool sharedStrings) {
    std::string xml = std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships + "\">";
    for (size_t i = 1; i <= sheets; ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelationshipNamespace +
               "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    xml += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + kRelationshipNamespace +
           "/styles\" Target=\"styles.xml\"/>";
    if (sharedStrings)
        xml += "<Relationship Id=\"rId" + std::to_string(sheets + 2) + "\" Type=\"" + kRelationshipNamespace +
               "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    xml += "</Relationships>";
    return xml;
}

std::string sharedStringsXml(const SharedTexts &shared) {
    const std::string count = std::to_string(shared.texts.size());
    std::string xml = std::string(kXmlDeclaration) + "<sst xmlns=\"" + kMainNamespace + "\" count=\"" + count +
                      "\" uniqueCount=\"" + count + "\">";
    for (const QString &text : shared.texts) {
        xml += "<si><t xml:space=\"preserve\">";
        appendCellText(xml, text);
        xml += "</t></si>";
    }
    xml += "</sst>";
    return xml;
}

// The texts of every sheet that go into the shared-string table, each once, in the order met.
SharedTexts sharedTexts(const std::vector<const std::vector<XlsxWorkbook::Row> *> &sheets) {
    SharedTexts shared;
    for (const auto *rows : sheets) {
        std::vector<std::vector<const QString *>> found(kevra::sharesFor(rows->size(), 2000));
        kevra::runShares(unsigned(found.size()), rows->size(), [&](unsigned w, size_t from, size_t to) {
            for (size_t r = from; r < to; ++r)
                for (const XlsxWorkbook::Cell &cell : (*rows)[r])
                    if (const QString *text = std::get_if<QString>(&cell); text && holdsEscape(*text)) found[w].push_back(text);
        });
        for (const auto &texts : found)
            for (const QString *text : texts)
                if (!shared.index.contains(*text)) {
                    shared.index.insert(*text, qsizetype(shared.texts.size()));
                    shared.texts.push_back(*text);
                }
    }
    return shared;
}

std::string stylesXml() {
    return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + kMainNamespace +
           "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
}

// Why the file took no more bytes: the device's own reason (a full disk named as such) when it has
// one, or the zip library's code. QuaZip only says "error -1" for a failed write.
QString failureReason(const QIODevice &device, int zipError) {
    if (const auto *file = qobject_cast<const QFileDevice *>(&device); file && file->error() == QFileDevice::ResourceError)
        return QStringLiteral("Not enough disk space");
    if (!device.errorString().isEmpty() && device.errorString() != u"Unknown error") return device.errorString();
    return QStringLiteral("zip error %1").arg(zipError);
}

// One entry of the zip being written.
class ZipEntry {
public:
    ZipEntry(QuaZip &zip, const char *name, const QString &path) : file_(&zip), device_(*zip.getIoDevice()), path_(path) {
        if (!file_.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, Z_DEFLATED,
                        kDeflateLevel))
            writeFailed(QStringLiteral("Cannot write %1: %2").arg(path, errorText()));
    }
    void write(const std::string &bytes) {
        if (file_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            writeFailed(QStringLiteral("Cannot write %1: %2").arg(path_, errorText()));
    }
    void close() {
        file_.close();
        if (file_.getZipError() != UNZ_OK) writeFailed(QStringLiteral("Cannot write %1: %2").arg(path_, errorText()));
    }

private:
    QString errorText() const { return failureReason(device_, file_.getZipError()); }
    QuaZipFile file_;
    const QIODevice &device_;
    QString path_;
};

void writeEntry(QuaZip &zip, const char *name, const std::string &bytes, const QString &path) {
    ZipEntry entry(zip, name, path);
    entry.write(bytes);
    entry.close();
}

// A sheet's XML, formed on several threads in runs of rows and deflated as it is handed over.
void writeSheet(QuaZip &zip, size_t index, const std::vector<XlsxWorkbook::Row> &rows, const SharedTexts &shared,
                const QString &path) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(index) + ".xml";
    ZipEntry entry(zip, name.c_str(), path);
    entry.write(std::string(kXmlDeclaration) + "<worksheet xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                kRelationshipNamespace + "\"><sheetData>");
    constexpr size_t kRowsPerBatch = 40000; // bounds the XML held in memory at once
    for (size_t first = 0; first < rows.size(); first += kRowsPerBatch) {
        const size_t last = std::min(rows.size(), first + kRowsPerBatch);
        std::vector<std::string> parts(kevra::sharesFor(last - first, 2000));
        kevra::runShares(unsigned(parts.size()), last - first, [&](unsigned w, size_t from, size_t to) {
            appendRows(parts[w], rows, first + from, first + to, shared);
        });
        for (const std::string &part : parts) entry.write(part);
    }
    entry.write("</sheetData></worksheet>");
    entry.close();
}

} // namespace

XlsxWorkbook::XlsxWorkbook() { sheets_.push_back({QStringLiteral("Sheet1"), {}}); }

QStringList XlsxWorkbook::sheetNames() const {
    QStringList names;
    for (const Sheet &s : sheets_) names << s.name;
    return names;
}

void XlsxWorkbook::addSheet(const QString &name) {
    if (!find(name)) sheets_.push_back({name, {}});
}

void XlsxWorkbook::deleteSheet(const QString &name) {
    std::erase_if(sheets_, [&](const Sheet &s) { return s.name == name; });
}

XlsxWorkbook::Sheet *XlsxWorkbook::find(const QString &name) {
    for (Sheet &s : sheets_)
        if (s.name == name) return &s;
    return nullptr;
}

const XlsxWorkbook::Sheet *XlsxWorkbook::find(const QString &name) const {
    return const_cast<XlsxWorkbook *>(this)->find(name);
}

void XlsxWorkbook::appendRow(const QString &sheet, Row row) {
    Sheet *s = find(sheet);
    if (!s) throw std::invalid_argument("no sheet " + sheet.toStdString());
    s->rows.push_back(std::move(row));
}

const std::vector<XlsxWorkbook::Row> &XlsxWorkbook::rows(const QString &sheet) const {
    const Sheet *s = find(sheet);
    if (!s) throw std::invalid_argument("no sheet " + sheet.toStdString());
    return s->rows;
}

void XlsxWorkbook::write(QIODevice &device, const QString &path) const {
    std::vector<const std::vector<Row> *> rows;
    for (const Sheet &sheet : sheets_) rows.push_back(&sheet.rows);
    const SharedTexts shared = sharedTexts(rows);
    const bool hasShared = !shared.texts.empty();
    QuaZip zip(&device);
    if (!zip.open(QuaZip::mdCreate))
        writeFailed(QStringLiteral("Cannot create the workbook %1: %2").arg(path, failureReason(device, zip.getZipError())));
    writeEntry(zip, "[Content_Types].xml", contentTypes(sheets_.size(), hasShared), path);
    writeEntry(zip, "_rels/.rels", packageRelationships(), path);
    writeEntry(zip, "xl/workbook.xml", workbookXml(sheetNames()), path);
    writeEntry(zip, "xl/_rels/workbook.xml.rels", workbookRelationships(sheets_.size(), hasShared), path);
    writeEntry(zip, "xl/styles.xml", stylesXml(), path);
    if (hasShared) writeEntry(zip, "xl/sharedStrings.xml", sharedStringsXml(shared), path);
    for (size_t i = 0; i < sheets_.size(); ++i) writeSheet(zip, i + 1, sheets_[i].rows, shared, path);
    // The central directory is written here: the last place a full disk shows.
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        writeFailed(QStringLiteral("Cannot write %1: %2").arg(path, failureReason(device, zip.getZipError())));
}

void XlsxWorkbook::save(const QString &path) const {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) writeFailed(QStringLiteral("Cannot create the folder ") + folder);
    removeLeftoverParts(folder);

    // The new workbook is made beside the target and then renamed over it, so a failed write
    // leaves an existing file as it was; a failed write also takes its part file away.
    PartFile part(folder, target.fileName());
    {
        QFile file(part.path());
        // Unbuffered, so a write the disk refuses fails at once with the system's reason.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            writeFailed(QStringLiteral("Cannot create the workbook %1: %2").arg(path, file.errorString()));
        write(file, path);
    }

    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part.path()).constData(),
                            QFile::encodeName(target.absoluteFilePath()).constData(), error);
    if (error) writeFailed(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(error.message())));
    part.keep();
}

} // namespace tillora::xlsx

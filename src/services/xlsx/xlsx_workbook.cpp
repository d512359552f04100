#include "services/xlsx/xlsx_workbook.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "kevra/parallel.h"

namespace tillora::xlsx {

namespace {

[[noreturn]] void writeFailed(const QString &text) { throw std::runtime_error(text.toStdString()); }

// The sheets are deflated at zlib's fastest level: a large sales history is mostly repeated markup,
// which level 1 packs nearly as small as the default level in a quarter of the time.
constexpr int kDeflateLevel = 1;

void appendEscaped(std::string &out, const QByteArray &utf8) {
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                // Not allowed in XML 1.0: written the way spreadsheets escape it in cell text.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "_x%04X_", unsigned(c));
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
}

std::string escaped(const QString &text) {
    std::string out;
    appendEscaped(out, text.toUtf8());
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
void appendRows(std::string &out, const std::vector<XlsxWorkbook::Row> &rows, size_t from, size_t to) {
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
                // Always a string cell, so "=1+1" and "00123" stay texts.
                out += "<c r=\"";
                out += reference;
                out += "\" t=\"inlineStr\"><is><t";
                if (text->front().isSpace() || text->back().isSpace()) out += " xml:space=\"preserve\"";
                out += '>';
                appendEscaped(out, text->toUtf8());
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
std::string contentTypes(size_t sheets) {
    std::string xml = kXmlDeclaration;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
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

std::string workbookRelationships(size_t sheets) {
    std::string xml = std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships + "\">";
    for (size_t i = 1; i <= sheets; ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelationshipNamespace +
               "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    xml += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + kRelationshipNamespace +
           "/styles\" Target=\"styles.xml\"/></Relationships>";
    return xml;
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

// One entry of the zip being written.
class ZipEntry {
public:
    ZipEntry(QuaZip &zip, const char *name, const QString &path) : file_(&zip), path_(path) {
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
    QString errorText() const {
        return file_.errorString().isEmpty() ? QStringLiteral("zip error %1").arg(file_.getZipError()) : file_.errorString();
    }
    QuaZipFile file_;
    QString path_;
};

void writeEntry(QuaZip &zip, const char *name, const std::string &bytes, const QString &path) {
    ZipEntry entry(zip, name, path);
    entry.write(bytes);
    entry.close();
}

// A sheet's XML, formed on several threads in runs of rows and deflated as it is handed over.
void writeSheet(QuaZip &zip, size_t index, const std::vector<XlsxWorkbook::Row> &rows, const QString &path) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(index) + ".xml";
    ZipEntry entry(zip, name.c_str(), path);
    entry.write(std::string(kXmlDeclaration) + "<worksheet xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                kRelationshipNamespace + "\"><sheetData>");
    constexpr size_t kRowsPerBatch = 40000; // bounds the XML held in memory at once
    for (size_t first = 0; first < rows.size(); first += kRowsPerBatch) {
        const size_t last = std::min(rows.size(), first + kRowsPerBatch);
        std::vector<std::string> parts(kevra::sharesFor(last - first, 2000));
        kevra::runShares(unsigned(parts.size()), last - first, [&](unsigned w, size_t from, size_t to) {
            appendRows(parts[w], rows, first + from, first + to);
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

void XlsxWorkbook::save(const QString &path) const {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) writeFailed(QStringLiteral("Cannot create the folder ") + folder);

    // The new workbook is made beside the target and then renamed over it, so a failed write
    // leaves an existing file as it was.
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!part.open()) writeFailed(QStringLiteral("Cannot write to %1: %2").arg(folder, part.errorString()));
    part.close();
    const QByteArray partPath = QFile::encodeName(part.fileName());

    {
        QuaZip zip(part.fileName());
        if (!zip.open(QuaZip::mdCreate)) writeFailed(QStringLiteral("Cannot create the workbook %1: zip error %2").arg(path).arg(zip.getZipError()));
        writeEntry(zip, "[Content_Types].xml", contentTypes(sheets_.size()), path);
        writeEntry(zip, "_rels/.rels", packageRelationships(), path);
        writeEntry(zip, "xl/workbook.xml", workbookXml(sheetNames()), path);
        writeEntry(zip, "xl/_rels/workbook.xml.rels", workbookRelationships(sheets_.size()), path);
        writeEntry(zip, "xl/styles.xml", stylesXml(), path);
        for (size_t i = 0; i < sheets_.size(); ++i) writeSheet(zip, i + 1, sheets_[i].rows, path);
        zip.close();
        if (zip.getZipError() != UNZ_OK) writeFailed(QStringLiteral("Cannot write %1: zip error %2").arg(path).arg(zip.getZipError()));
    }

    std::error_code error;
    std::filesystem::rename(partPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData(), error);
    if (error) writeFailed(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(error.message())));
    part.setAutoRemove(false);
}

} // namespace tillora::xlsx

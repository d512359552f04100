/*
 * Builds oversized workbook zips and measures how a separate reader process copes with them.
 * write() picks the recipe by name and composes it from frame(), plainWorkbook() and whole() for
 * small parts and entry() with a repeated() piece writer for large ones, so no part is ever held
 * in memory whole. writeHostileWorkbook() opens the zip, runs the recipe and closes it.
 * probeRead() runs the probe program on a written file and turns its JSON report into a
 * ProbedRead.
 */
#include "support/hostile_workbooks.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace tillora::test {

namespace {

const QByteArray kNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Writes an entry from pieces: each call of piece appends to out and returns false after the last.
bool entry(QuaZip &zip, const QString &name, const std::function<bool(QByteArray &out)> &piece) {
    // The entry must be opened on the same QuaZip that stays open in mdCreate mode; each entry
    // gets a fresh QuaZipNewInfo with default attributes.
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) return false;
    QByteArray out;
    // The piece is called at least once, and out is cleared each round so every byte is written
    // exactly once; a short write stops the loop and reports false.
    for (bool more = true; more;) {
        out.clear();
        more = piece(out);
        if (file.write(out) != out.size()) return false;
    }
    file.close();
    // Errors of deflate and of the entry's trailer only show after close, so the result is read
    // from getZipError() rather than from the writes.
    return file.getZipError() == 0;
}

bool whole(QuaZip &zip, const QString &name, const QByteArray &bytes) {
    // One piece that returns false writes the bytes and ends the entry.
    return entry(zip, name, [&](QByteArray &out) {
        out = bytes;
        return false;
    });
}

// A piece writer that repeats `unit` count times in pieces of about 1 MB, between head and tail.
std::function<bool(QByteArray &)> repeated(QByteArray head, QByteArray unit, qint64 count, QByteArray tail) {
    // The lambda is copied into std::function and its captures are const, so the running count and
    // the head flag live in shared state that every call can change.
    auto left = std::make_shared<qint64>(count);
    auto started = std::make_shared<bool>(false);
    return [=](QByteArray &out) {
        if (!*started) {
            out += head;
            *started = true;
        }
        // Units per piece so each piece is about 1 MiB: a 1024-byte unit gives 1024 per piece; the
        // 1022-byte escape unit gives 1048576 / 1022 = 1026. A unit above 1 MiB still gives one,
        // and an empty unit is divided as if one byte long.
        const qint64 perPiece = std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(unit.size(), 1));
        for (qint64 i = 0; i < perPiece && *left > 0; ++i, --*left) out += unit;
        // With a count of zero the first call writes head and tail together and ends the entry.
        if (*left > 0) return true;
        out += tail;
        return false;
    };
}

// Defaults describe one sheet, Products, as rId1, and a shared strings part as rId9; recipes
// append to both strings to add sheets.
struct Parts {
    QByteArray sheets = "<sheet name=\"Products\" sheetId=\"1\" r:id=\"rId1\"/>";
    QByteArray rels = "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId9\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
};

bool frame(QuaZip &zip, const Parts &parts) {
    // The package relationships point at xl/workbook.xml, and the workbook's relationships come
    // from parts.rels.
    return whole(zip, "_rels/.rels",
                 "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>") &&
           whole(zip, "xl/_rels/workbook.xml.rels",
                 "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                     parts.rels + "</Relationships>");
}

bool workbook(QuaZip &zip, const std::function<bool(QByteArray &)> &sheets) {
    return entry(zip, "xl/workbook.xml", sheets);
}

QByteArray workbookHead() { return "<workbook xmlns=\"" + kNs + "\" xmlns:r=\"" + kRel + "\"><sheets>"; }
const QByteArray kWorkbookTail = "</sheets></workbook>";

QByteArray sheetOf(const QByteArray &rows) {
    return "<worksheet xmlns=\"" + kNs + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

bool plainWorkbook(QuaZip &zip, const Parts &parts = {}) {
    return frame(zip, parts) && whole(zip, "xl/workbook.xml", workbookHead() + parts.sheets + kWorkbookTail);
}

// The first cell names shared string 0 and the second holds "price" inline, so a header read gives
// "name|price" only where string 0 is "name".
const QByteArray kHeaderRow = "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>price</t></is></c></row>";

// Each recipe chains its parts with &&, so the first failed entry stops it and the zip is left
// part-written; an unknown name yields false.
bool write(const QString &name, QuaZip &zip) {
    if (name == "hugeSharedString") {
        // 60 × 1024 units of 1 KiB make one string of 60 MiB, and it is string 0, the one the
        // header cell names.
        return plainWorkbook(zip) && whole(zip, "xl/worksheets/sheet1.xml", sheetOf(kHeaderRow)) &&
               entry(zip, "xl/sharedStrings.xml",
                     repeated("<sst xmlns=\"" + kNs + "\"><si><t>", QByteArray(1024, 'A'), 60 * 1024, "</t></si></sst>"));
    }
    // 8 × 1024 × 1024 / 146 = 57,456 units of 146 escapes give 8,388,576 escapes of 7 bytes each,
    // and each escape stands for one character.
    if (name == "escapedSharedString") {
        // 8.4 million escapes: 59 MB written, 8 MB of text.
        return plainWorkbook(zip) && whole(zip, "xl/worksheets/sheet1.xml", sheetOf(kHeaderRow)) &&
               entry(zip, "xl/sharedStrings.xml",
                     repeated("<sst xmlns=\"" + kNs + "\"><si><t>", QByteArray("_x0042_").repeated(146), 8 * 1024 * 1024 / 146,
                              "</t></si></sst>"));
    }
    if (name == "namedAfterLargeStrings") {
        // 61,440 entries of 1 KB before the one the header names.
        const QByteArray cell = "<row r=\"1\"><c t=\"s\"><v>61440</v></c><c t=\"inlineStr\"><is><t>price</t></is></c></row>";
        // 60 × 1024 = 61,440 large strings take indices 0 to 61439, so "name" is index 61440, the
        // value of the header cell.
        return plainWorkbook(zip) && whole(zip, "xl/worksheets/sheet1.xml", sheetOf(cell)) &&
               entry(zip, "xl/sharedStrings.xml",
                     repeated("<sst xmlns=\"" + kNs + "\">", "<si><t>" + QByteArray(1024, 'C') + "</t></si>", 60 * 1024,
                              "<si><t>name</t></si></sst>"));
    }
    if (name == "manyCells") {
        Parts parts;
        parts.sheets += "<sheet name=\"More\" sheetId=\"2\" r:id=\"rId2\"/>";
        parts.rels += "<Relationship Id=\"rId2\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>";
        // 2,450,000 cells a sheet, 1,000 to a row.
        const QByteArray row = "<row>" + [] {
            QByteArray cells;
            for (int i = 0; i < 1000; ++i) cells += "<c><v>7</v></c>";
            return cells;
        }() + "</row>";
        const QByteArray head = "<worksheet xmlns=\"" + kNs + "\"><sheetData>";
        const QByteArray tail = "</sheetData></worksheet>";
        return plainWorkbook(zip, parts) && entry(zip, "xl/worksheets/sheet1.xml", repeated(head, row, 2450, tail)) &&
               entry(zip, "xl/worksheets/sheet2.xml", repeated(head, row, 2450, tail)) &&
               whole(zip, "xl/sharedStrings.xml", "<sst xmlns=\"" + kNs + "\"/>");
    }
    if (name == "manyEmptyStrings" || name == "tooManyStrings") {
        const bool over = name == "tooManyStrings";
        // 5,050,000 entries end at index 5049999, the one the cell names; the other case names
        // string 0, an empty string.
        const QByteArray cell = over ? "<row r=\"1\"><c t=\"s\"><v>5049999</v></c></row>" : kHeaderRow;
        return plainWorkbook(zip) && whole(zip, "xl/worksheets/sheet1.xml", sheetOf(cell)) &&
               entry(zip, "xl/sharedStrings.xml",
                     repeated("<sst xmlns=\"" + kNs + "\">", "<si/>", over ? 5050000 : 5000000, "</sst>"));
    }
    if (name == "manySheets") {
        return frame(zip, {}) &&
               workbook(zip, repeated(workbookHead(), "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>", 300000, kWorkbookTail)) &&
               whole(zip, "xl/worksheets/sheet1.xml", sheetOf(kHeaderRow)) &&
               whole(zip, "xl/sharedStrings.xml", "<sst xmlns=\"" + kNs + "\"><si><t>name</t></si></sst>");
    }
    if (name == "paddedSheet" || name == "bomb") {
        const bool bomb = name == "bomb";
        // The white space sits before <sheetData>, so a reader must pass all of it before the
        // first row; the two names differ only in how many 1 KiB units are repeated.
        return plainWorkbook(zip) &&
               entry(zip, "xl/worksheets/sheet1.xml",
                     repeated("<worksheet xmlns=\"" + kNs + "\">", QByteArray(1024, ' '), (bomb ? 300 : 60) * 1024,
                              "<sheetData>" + kHeaderRow + "</sheetData></worksheet>")) &&
               whole(zip, "xl/sharedStrings.xml", "<sst xmlns=\"" + kNs + "\"><si><t>name</t></si></sst>");
    }
    if (name == "hugeIndex") {
        return plainWorkbook(zip) &&
               whole(zip, "xl/worksheets/sheet1.xml", sheetOf("<row r=\"1\"><c t=\"s\"><v>9223372036854775807</v></c></row>")) &&
               whole(zip, "xl/sharedStrings.xml", "<sst xmlns=\"" + kNs + "\"><si><t>name</t></si></sst>");
    }
    return false;
}

} // namespace

QStringList hostileWorkbookNames() {
    // Every name write() handles, each once.
    return {"hugeSharedString", "escapedSharedString", "namedAfterLargeStrings", "manyCells", "manyEmptyStrings",
            "tooManyStrings",   "manySheets",          "paddedSheet",            "hugeIndex", "bomb"};
}

ProbedRead probeRead(const QString &path, bool headerOnly) {
    QProcess probe;
    // The first argument picks a read of the header only or of the whole workbook.
    probe.start(QStringLiteral(TILLORA_XLSX_PROBE), {headerOnly ? QStringLiteral("header") : QStringLiteral("whole"), path});
    // The wait is up to 300,000 ms; a timeout or a non-zero exit yields the probe's standard error
    // as the outcome and zero for both memory figures.
    if (!probe.waitForFinished(300000) || probe.exitCode() != 0)
        return {QStringLiteral("probe failed: ") + QString::fromUtf8(probe.readAllStandardError()), 0, 0};
    const QJsonObject out = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    // The probe reports KiB, so both figures are divided by 1024 to give MiB.
    return {out.value("outcome").toString(), out.value("startKiB").toDouble() / 1024, out.value("peakKiB").toDouble() / 1024};
}

bool writeHostileWorkbook(const QString &name, const QString &path) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    const bool written = write(name, zip);
    // The zip is closed before its error is read, so a failure while finishing the archive also
    // makes the result false.
    zip.close();
    return written && zip.getZipError() == 0;
}

} // namespace tillora::test

/*
 * Writes and reads xlsx workbooks through outside programs so that tests can compare against
 * independent implementations. Test sheets become JSON (an array of named sheets, each holding
 * rows of tagged cells) and are piped over stdin to python3 running openpyxl or zipfile, or to the
 * xlsxwriter tool. readBack runs openpyxl the other way and returns sheet names plus the first
 * sheet's cells. Failures are reported with ADD_FAILURE, and only runPython also returns a result.
 */
#include "support/workbook_writers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>


namespace tillora::test {

namespace {

// Tags each value with a one-letter key that the scripts test for. qint64 travels as a string
// because a JSON number is a double and would lose integers beyond 53 bits. Any other alternative
// becomes null, which the script skips, leaving the cell blank.
QJsonValue jsonCell(const TestCell &cell) {
    if (const auto *s = std::get_if<QString>(&cell)) return QJsonObject{{"s", *s}};
    if (const auto *d = std::get_if<double>(&cell)) return QJsonObject{{"d", *d}};
    if (const auto *i = std::get_if<qint64>(&cell)) return QJsonObject{{"i", QString::number(*i)}};
    if (const auto *b = std::get_if<bool>(&cell)) return QJsonObject{{"b", *b}};
    return QJsonValue::Null;
}

// Positions in the arrays become 1-based row and column numbers in the script, so a null cell
// keeps the cells after it in their columns.
QJsonArray sheetsJson(const std::vector<TestSheet> &sheets) {
    QJsonArray all;
    for (const TestSheet &sheet : sheets) {
        QJsonArray rows;
        for (const TestRow &row : sheet.rows) {
            QJsonArray cells;
            for (const TestCell &cell : row) cells.append(jsonCell(cell));
            rows.append(cells);
        }
        all.append(QJsonObject{{"name", sheet.name}, {"rows", rows}});
    }
    return all;
}

// Removing the default sheet leaves exactly the given sheets, in the given order.
const char *kOpenpyxlScript = R"(
import json, sys
from openpyxl import Workbook
sheets = json.load(sys.stdin)
wb = Workbook()
wb.remove(wb.active)
for sheet in sheets:
    ws = wb.create_sheet(sheet["name"])
    for r, row in enumerate(sheet["rows"], start=1):
        for c, cell in enumerate(row, start=1):
            if cell is None: continue
            if "s" in cell: v = cell["s"]
            elif "d" in cell: v = float(cell["d"])
            elif "i" in cell: v = int(cell["i"])
            else: v = bool(cell["b"])
            ws.cell(row=r, column=c, value=v)
wb.save(sys.argv[1])
)";

} // namespace

// Only the first sheet's cells are read back, each as a pair of openpyxl data type and value. If
// the script fails, the output does not parse and the result has no sheets or rows.
ReadBack readBack(const QString &path) {
    const char *script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[wb.sheetnames[0]]
rows = [[[c.data_type, c.value] for c in r] for r in ws.iter_rows()]
print(json.dumps({"sheets": wb.sheetnames, "rows": rows}))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, path});
    python.waitForFinished(30000);
    const QByteArray out = python.readAllStandardOutput();
    if (python.exitCode() != 0) ADD_FAILURE() << python.readAllStandardError().toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    ReadBack r;
    for (const QJsonValue &s : doc["sheets"].toArray()) r.sheets << s.toString();
    r.rows = doc["rows"].toArray();
    return r;
}

// Takes rowCount() rows in order, each as its cells' texts.
std::vector<std::vector<QString>> denseRows(const xlsx::Sheet &sheet) {
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < sheet.rowCount(); ++r) rows.push_back(sheet.row(r).texts());
    return rows;
}

// The prefix binds path to the file argument before the caller's script runs. Closing stdin gives
// a script that reads it an immediate end of file.
bool runPython(const QString &script, const QString &path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import sys\npath = sys.argv[1]\n") + script, path});
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Entry bytes travel as base64 because JSON cannot carry raw bytes. The entries are written
// deflated, in the order given.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries) {
    QJsonArray all;
    for (const auto &[name, bytes] : entries)
        all.append(QJsonArray{name, QString::fromLatin1(bytes.toBase64())});
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import base64, json, sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                 "    for name, data in json.load(sys.stdin):\n"
                                 "        z.writestr(name, base64.b64decode(data))\n"),
                  path});
    python.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        ADD_FAILURE() << "zipfile could not write " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
}

void writeWithOpenpyxl(const QString &path, const std::vector<TestSheet> &sheets) {
    const QJsonArray all = sheetsJson(sheets);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxlScript), path});
    python.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "openpyxl could not write " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
}

// TILLORA_XLSXWRITER_TOOL names the program, which receives the output path as its argument and
// the same sheet JSON on stdin.
void writeWithXlsxwriter(const QString &path, const std::vector<TestSheet> &sheets) {
    QProcess tool;
    tool.start(QStringLiteral(TILLORA_XLSXWRITER_TOOL), {path});
    tool.write(QJsonDocument(sheetsJson(sheets)).toJson(QJsonDocument::Compact));
    tool.closeWriteChannel();
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        ADD_FAILURE() << "libxlsxwriter could not write " << path.toStdString() << ": "
                      << tool.readAllStandardError().toStdString();
}

} // namespace tillora::test

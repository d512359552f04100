// Writes a workbook with libxlsxwriter from the sheets given as JSON on standard input (the test
// writers' format). A program of its own: libxlsxwriter's zip calls would bind to QuaZip's copy of
// minizip inside a process that also links QuaZip.

#include <cstdio>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <xlsxwriter.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.xlsx < sheets.json\n", argv[0]);
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return 2;
    const QJsonArray sheets = QJsonDocument::fromJson(in.readAll()).array();
    lxw_workbook *workbook = workbook_new(argv[1]);
    if (!workbook) return 1;
    for (const QJsonValue &sheetValue : sheets) {
        const QJsonObject sheet = sheetValue.toObject();
        const QByteArray name = sheet.value("name").toString().toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(workbook, name.constData());
        const QJsonArray rows = sheet.value("rows").toArray();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QJsonObject cell = cells[c].toObject();
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                if (cell.contains("s")) {
                    const QByteArray text = cell.value("s").toString().toUtf8();
                    worksheet_write_string(ws, row, col, text.constData(), nullptr);
                } else if (cell.contains("d")) {
                    worksheet_write_number(ws, row, col, cell.value("d").toDouble(), nullptr);
                } else if (cell.contains("i")) {
                    worksheet_write_number(ws, row, col, double(cell.value("i").toString().toLongLong()), nullptr);
                } else if (cell.contains("b")) {
                    worksheet_write_boolean(ws, row, col, cell.value("b").toBool() ? 1 : 0, nullptr);
                }
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}

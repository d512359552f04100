#pragma once

#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include "services/xlsx/sheet.h"

namespace tillora::test {

// A cell for the test writers: nothing, text, a decimal, a whole number or a true/false value.
using TestCell = std::variant<std::monostate, QString, double, qint64, bool>;
using TestRow = std::vector<TestCell>;

struct TestSheet {
    QString name;
    std::vector<TestRow> rows; // from A1; a row of nothing is written as a gap
};

// Two independent writers, so the reader is checked against both styles of file: openpyxl (run by
// /usr/bin/python3) writes inline strings, libxlsxwriter writes a shared-string table.
// Each writes the workbook to path and fails the calling test (ADD_FAILURE) when it cannot.
void writeWithOpenpyxl(const QString &path, const std::vector<TestSheet> &sheets);
void writeWithXlsxwriter(const QString &path, const std::vector<TestSheet> &sheets);

// A zip of the given entries (name, bytes), in order, deflated; written by Python's zipfile.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries);

// A workbook as an independent reader sees it: openpyxl's sheet names, and each row of the first
// sheet as [openpyxl data type, value] cells.
struct ReadBack {
    QStringList sheets;
    QJsonArray rows;
    QString kind(int row, int column) const { return rows[row].toArray()[column].toArray()[0].toString(); }
    QJsonValue value(int row, int column) const { return rows[row].toArray()[column].toArray()[1]; }
};
ReadBack readBack(const QString &path);

// Every row of a read sheet's area, each as wide as the area: for comparing small sheets.
std::vector<std::vector<QString>> denseRows(const xlsx::Sheet &sheet);

// Runs a Python snippet with /usr/bin/python3; the snippet sees `path`. True when it exited with 0.
bool runPython(const QString &script, const QString &path);

} // namespace tillora::test

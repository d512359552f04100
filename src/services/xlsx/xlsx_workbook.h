#pragma once

#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

class QIODevice;

namespace tillora::xlsx {

// A workbook being built for export: named sheets of rows, each cell a text, a decimal number or
// a whole number. A new workbook holds one empty sheet "Sheet1". save() writes it as .xlsx.
class XlsxWorkbook {
public:
    using Cell = std::variant<QString, double, qint64>;
    using Row = std::vector<Cell>;

    XlsxWorkbook();

    QStringList sheetNames() const;
    // Adds an empty sheet; a name already taken is kept as it is.
    void addSheet(const QString &name);
    void deleteSheet(const QString &name);
    // Appends a row to the named sheet; throws std::invalid_argument when there is no such sheet.
    void appendRow(const QString &sheet, Row row);
    const std::vector<Row> &rows(const QString &sheet) const;

    // Writes the workbook to path, replacing a file that is there only once the new one is
    // complete; the file gets the mode the user's umask gives a new file. Part files that a killed
    // save left in the folder go first. Texts are always string cells ("=1+1" stays text), written
    // so that every reader gets them back as they are (see cell_text.h); numbers are written in
    // their shortest form that reads back exactly, whatever the locale.
    // Throws std::runtime_error with a description when the file cannot be written.
    void save(const QString &path) const;
    // The zip itself, into an open device (save() passes its part file). Throws std::runtime_error
    // naming path and why the device took no more bytes ("Not enough disk space" for a full disk).
    void write(QIODevice &device, const QString &path) const;

private:
    struct Sheet {
        QString name;
        std::vector<Row> rows;
    };
    Sheet *find(const QString &name);
    const Sheet *find(const QString &name) const;

    std::vector<Sheet> sheets_;
};

} // namespace tillora::xlsx

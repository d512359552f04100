#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>

namespace tillora::xlsx {

// A workbook that cannot be read: not a zip, truncated, too large, or a part that does not decode.
// what() is the reason, in words a user can be shown after "Error reading file: ".
class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Caps on what a workbook may make us hold: the file itself and every unpacked entry.
inline constexpr int64_t kMaxFileBytes = 100LL * 1024 * 1024;
inline constexpr int64_t kMaxEntryBytes = 100LL * 1024 * 1024;

// One sheet's used area from A1: every row as wide as the widest, empty texts for cells without a
// value. A sheet without a cell has no rows.
struct Sheet {
    QString name;
    std::vector<std::vector<QString>> rows;
};

// Cell texts: shared and inline strings as written (rich-text runs joined, phonetic runs left out),
// formula cells by their cached result, booleans "TRUE"/"FALSE", errors as written ("#DIV/0!"),
// dates and date-styled numbers in ISO form ("2024-03-01", "2024-03-01T08:30:00"), and numbers
// without a trailing ".0" and, inside +-2^53, without an exponent ("5", "6291041500213", "0.25").
struct Workbook {
    std::vector<Sheet> sheets; // in workbook order
};

// Decodes a whole .xlsx file held in memory. Throws XlsxError.
Workbook readWorkbook(const QByteArray &bytes);
// Reads the file (at most kMaxFileBytes) and decodes it. Throws XlsxError.
Workbook readWorkbookFile(const QString &path);

// The text form of a number cell's value, as described above; "" for a text that is no number.
QString numberCellText(const QString &raw);

} // namespace tillora::xlsx

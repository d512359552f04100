#pragma once

#include <string>

#include <QString>

namespace tillora::xlsx {

// The text form of a number cell's value: its shortest digits in plain notation, never an exponent
// and without a trailing ".0" ("5", "6291041500213", "0.25", "0.0000001",
// "1000000000000000000000"); a text that is no number comes back trimmed.
QString numberCellText(const QString &raw);

// Cell texts carry the characters XML cannot as "_xHHHH_", the UTF-16 code unit in four hex
// digits of either case; a literal "_" that would start such a text is written "_x005F_".
// isEscapeAt: whether text holds one at i. decodeEscapes: the text they stand for.
bool isEscapeAt(QStringView text, qsizetype i);
QString decodeEscapes(const QString &text);
// The same over UTF-8, in place (a text never grows by it): false, with text unchanged, when an
// escape writes half of a surrogate pair alone, which UTF-8 cannot hold.
bool decodeEscapesUtf8(std::string &text);

// A date serial as ISO text: "2024-03-01", "2024-03-01T08:30:00", or "08:30:00" for a time alone.
QString serialDateText(double serial, bool date1904);

// Whether a number format shows a date or a time: the built-in date ids, or a format code with
// date or time letters outside quotes and brackets.
bool isDateFormat(int id, const QString &code);

} // namespace tillora::xlsx

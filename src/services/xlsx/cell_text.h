#pragma once

#include <QString>

namespace tillora::xlsx {

// The text form of a number cell's value: without a trailing ".0" and, inside +-2^53, without an
// exponent ("5", "6291041500213", "0.25"); "" for a text that is no number.
QString numberCellText(const QString &raw);

// A date serial as ISO text: "2024-03-01", "2024-03-01T08:30:00", or "08:30:00" for a time alone.
QString serialDateText(double serial, bool date1904);

// Whether a number format shows a date or a time: the built-in date ids, or a format code with
// date or time letters outside quotes and brackets.
bool isDateFormat(int id, const QString &code);

} // namespace tillora::xlsx

#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tillora {

// The sales list's date-time: local "2025-03-07 - 09:05", without seconds.
QString formatDateTime(const QDateTime &time);

// An amount as screens and receipts show it: a whole number, or a double with at most two decimals.
struct FixedNumber {
    bool isInt = true;
    qint64 i = 0;
    double d = 0.0;

    // 12 for a whole number, 12.5 for a double, and a double that rounded to a whole value keeps
    // its ".0" (12.999 shows 13.0).
    QString toString() const;
    double toDouble() const { return isInt ? double(i) : d; }
    friend bool operator==(const FixedNumber &, const FixedNumber &) = default;
};

// A whole value becomes an integer (clamped to the 64-bit range); any other value is rounded to two
// decimals the way toFixed rounds. NaN and infinities stay doubles.
FixedNumber formatNumberToFixed(double value);
FixedNumber formatNumberToFixed(qint64 value);
// Text is read as a double first; text that is no number gives 0.
FixedNumber formatNumberToFixed(const QString &text);
// Numbers and texts as above; a null value, a bool or anything else gives 0.
FixedNumber formatNumberToFixed(const QVariant &value);

// Texts over 25 characters (UTF-16 units) become their first 25 followed by "...".
QString subString(const QString &text);

// The decimal text of n left-padded with "0" to five characters; longer texts are kept whole.
QString padNumber(qint64 n);

} // namespace tillora

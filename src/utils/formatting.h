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
    // its ".0" (12.999 shows 13.0); outOfRangeMark() for a value not shown as a figure.
    QString toString() const;
    double toDouble() const { return isInt ? double(i) : d; }
    friend bool operator==(const FixedNumber &, const FixedNumber &) = default;
};

// A whole value becomes an integer; any other value is rounded to two decimals the way toFixed rounds.
// A value not shown as a figure (isShownAsFigure: NaN, infinities, beyond 1e15) stays the double it is.
FixedNumber formatNumberToFixed(double value);
FixedNumber formatNumberToFixed(qint64 value);
// Text is read as a double first; text that is no number gives 0.
FixedNumber formatNumberToFixed(const QString &text);
// Numbers and texts as above; a null value, a bool or anything else gives 0.
FixedNumber formatNumberToFixed(const QVariant &value);

// A quantity or rate as screens show it: the shortest digits that read back as the same double, with
// ".0" on whole values (2.0, 2.5, 0.0000001), never an exponent; outOfRangeMark() for a value not
// shown as a figure.
QString plainNumberText(double value);

// Texts over 25 characters (UTF-16 units) become their first 25 followed by "...".
QString subString(const QString &text);

// The decimal text of n left-padded with "0" to five characters; longer texts are kept whole.
QString padNumber(qint64 n);

} // namespace tillora

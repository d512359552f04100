#pragma once

#include <QString>

namespace tillora {

// Every number a person types and every number an import reads passes readNumber, with one policy:
//
// - The text reads the same whatever the system locale: optional blanks around it, an optional sign,
//   ASCII digits with at most one "." and an optional exponent ("12.5", " -3 ", ".5", "5.", "1e2",
//   "1E+2"). A point is always the decimal mark.
// - A comma is never dropped: where the default locale writes decimals with a comma, one comma in a
//   text without a point is the decimal mark ("1,5" is 1.5 under de_DE); any other comma is refused
//   with a message saying how to write the number ("1,5" under en_US, "1.000,5" anywhere).
// - "NaN" and the infinities, however spelled ("inf", "-Infinity"), are refused: no field holds them.
// - Other text that is no number is "not a number". The field then does what its screen does with
//   such text (take 0, take 1, keep 4, say "Invalid Amount"): readNumber never picks.
// - A number outside the field's range is refused with a message naming the field and the limit. That
//   includes numbers too long for a double (400 nines): a number is never clipped or taken as 0.
// - A field of whole numbers refuses a value with a fraction ("7.5") with the field's own message.
// - A field with a limit on decimals (money typed at the counter: two) refuses more, as typed: "4.755"
//   gives "<name> must have at most 2 decimals" and is never rounded; zeros past them ("4.750") and an
//   exponent that moves the point ("47.55e-1") count by the value they write.
//
// The ranges: money (prices, costs, credits, option prices, purchase prices) up to 999,999,999.99 in
// size; quantities and stock up to 1,000,000,000 in size; a tax rate from 0 to 100.
inline constexpr double kMoneyLimit = 999'999'999.99;
inline constexpr double kQuantityLimit = 1'000'000'000.0;

struct NumberField {
    QString name; // as the screen labels the field, for the messages
    double lowest = 0.0;
    double highest = 0.0;
    bool whole = false;
    QString notWholeMessage;
    int decimals = -1; // the most decimals taken; -1 for any
};

NumberField moneyField(const QString &name);
NumberField quantityField(const QString &name);
// Whole numbers; a fraction gives "Stock must be a whole number".
NumberField stockField(const QString &name);
// Whole numbers in the quantity range (seats, counts); a fraction gives "<name> must be a whole number".
NumberField countField(const QString &name);
NumberField taxRateField(const QString &name);
// A money field a person types into: as moneyField, with at most 2 decimals. Imports keep moneyField,
// since a spreadsheet's number may carry more.
NumberField typedMoneyField(const QString &name);
// At most that many decimals in any field.
NumberField withDecimals(NumberField field, int decimals);

struct NumberReading {
    enum class Kind { number, notANumber, outOfRange, notWhole, tooManyDecimals, wrongMark, notFinite };
    Kind kind = Kind::notANumber;
    double value = 0.0; // the number read (never -0), when kind is number
    QString message;    // why the number is refused, when it is out of range, not whole or too precise

    bool isNumber() const { return kind == Kind::number; }
    bool isRefused() const { return kind != Kind::number && kind != Kind::notANumber; }
    // The number read, or fallback for text that is no number (and for a refused one: check first).
    double valueOr(double fallback) const { return isNumber() ? value : fallback; }
};

NumberReading readNumber(const QString &text, const NumberField &field);

// Whether the default locale writes decimals with a comma (de_DE, fr_FR), so "1,5" reads as 1.5.
bool commaIsDecimalMark();

// A value found stored, under the same policy: a number when it is finite, in the field's range and,
// for a whole field, whole; otherwise outOfRange with "<name> is out of range". A record written
// before numbers were checked can hold anything: it is shown as out of range and kept out of sums.
NumberReading readStored(double value, const NumberField &field);

// A stock or count as screens and exports show it: its digits within the stock range, otherwise
// outOfRangeMark() (never int64's largest value).
QString wholeNumberText(qint64 value);
bool isWholeNumberInRange(qint64 value);

// A sum or product that must stay a storable amount: finite and within kMoneyLimit in size.
bool isMoneyInRange(double value);

// The message for a total that would leave the money range: "<what> would be too large (the limit
// is 999,999,999.99)", e.g. for "The balance" or "The cart total".
QString tooLargeMessage(const QString &what);

// A limit as the messages write it, with grouped digits: "999,999,999.99", "1,000,000,000", "-5".
QString limitText(double limit);

} // namespace tillora

/*
 * Pins how field input becomes a NumberReading. readNumber reads typed or imported text and
 * readStored checks a value already held. Both test the result against a NumberField for money,
 * quantity, stock, tax rate or count. A reading is either a number with its value or a refusal
 * kind whose message names the field. Most tests run one table of inputs against four field kinds,
 * with small helpers building the expected outcome.
 */
#include "utils/number_field.h"

#include <cmath>
#include <string>
#include <utility>

#include <QLocale>
#include <gtest/gtest.h>

#include "utils/number_text.h"

namespace tillora {
namespace {

// Expected outcome of one reading. The value matters only for a number, and the message is empty
// for both a number and not-a-number.
struct Expected {
    NumberReading::Kind kind;
    double value = 0.0;
    const char *message = "";
};
// N is a number and X is a plain not-a-number with no message. R, W, F and M are the refusals out
// of range, not whole, not finite and wrong mark, each with its message.
Expected N(double v) { return {NumberReading::Kind::number, v}; }
const Expected X{NumberReading::Kind::notANumber};
Expected R(const char *message) { return {NumberReading::Kind::outOfRange, 0.0, message}; }
Expected W(const char *message) { return {NumberReading::Kind::notWhole, 0.0, message}; }
Expected F(const char *message) { return {NumberReading::Kind::notFinite, 0.0, message}; }
Expected M(const char *message) { return {NumberReading::Kind::wrongMark, 0.0, message}; }

// Runs body under the given default locale and puts the old one back.
template <typename Body>
void underLocale(const QLocale &locale, Body body) {
    // A default-constructed QLocale copies the current default, so it must be built before
    // setDefault changes it.
    const QLocale before;
    QLocale::setDefault(locale);
    body();
    QLocale::setDefault(before);
}

void expectReading(const NumberReading &r, const Expected &expected) {
    EXPECT_EQ(r.kind, expected.kind);
    EXPECT_EQ(r.message.toStdString(), expected.message);
    if (r.isNumber()) {
        EXPECT_EQ(r.value, expected.value);
    }
}

// The same rules for every field; the four kinds differ only in their range and in wholeness.
TEST(ReadNumber, OneTableOfInputsAgainstEveryKindOfField) {
    // A comma locale must not turn "12.5" into 125: the point is always the decimal mark.
    const QLocale before;
    // Under the German default the comma is the decimal mark, yet every point in the table still
    // reads as a decimal point. The old default is put back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString nines400(400, QLatin1Char('9'));
    // The limits are: money ±999,999,999.99; quantity and stock ±1,000,000,000, with stock also
    // whole; tax rate 0 to 100.
    const char *moneyMax = "Price must be at most 999,999,999.99";
    const char *moneyMin = "Price must be at least -999,999,999.99";
    const char *qtyMax = "Quantity must be at most 1,000,000,000";
    const char *qtyMin = "Quantity must be at least -1,000,000,000";
    const char *stockMax = "Stock Quantity must be at most 1,000,000,000";
    const char *stockMin = "Stock Quantity must be at least -1,000,000,000";
    const char *whole = "Stock must be a whole number";
    const char *taxMax = "Tax Rate must be at most 100";
    const char *taxMin = "Tax Rate must be at least 0";
    // Each row gives one text and its readings for money, quantity, stock and tax rate. For
    // example, "1000000000" fits quantity and stock but passes the money limit. Text beyond every
    // limit is refused as out of range rather than as not finite, even 400 nines that no double
    // holds. "1e-400" underflows to an accepted 0. A sign, spaces around the text, a bare leading
    // or trailing point and an exponent all read normally. Hex, underscores, two points and inner
    // spaces do not. The shown mark, read back, is out of range for each field.
    const struct {
        QString text;
        Expected money, quantity, stock, taxRate;
    } cases[] = {
        {"", X, X, X, X},
        {"   ", X, X, X, X},
        {"abc", X, X, X, X},
        {"-1", N(-1), N(-1), N(-1), R(taxMin)},
        {"0", N(0), N(0), N(0), N(0)},
        {"1e308", R(moneyMax), R(qtyMax), R(stockMax), R(taxMax)},
        {"1e29", R(moneyMax), R(qtyMax), R(stockMax), R(taxMax)},
        {nines400, R(moneyMax), R(qtyMax), R(stockMax), R(taxMax)},
        {"-" + nines400, R(moneyMin), R(qtyMin), R(stockMin), R(taxMin)},
        // No field holds them, however they are spelled: refused, never taken as 0.
        {"NaN", F("Price must be a finite number"), F("Quantity must be a finite number"),
         F("Stock Quantity must be a finite number"), F("Tax Rate must be a finite number")},
        {"Infinity", F("Price must be a finite number"), F("Quantity must be a finite number"),
         F("Stock Quantity must be a finite number"), F("Tax Rate must be a finite number")},
        {"-inf", F("Price must be a finite number"), F("Quantity must be a finite number"),
         F("Stock Quantity must be a finite number"), F("Tax Rate must be a finite number")},
        {"7.5", N(7.5), N(7.5), W(whole), N(7.5)},
        {"12.345", N(12.345), N(12.345), W(whole), N(12.345)},
        {"999999999.99", N(999999999.99), N(999999999.99), W(whole), R(taxMax)},
        {"1000000000", R(moneyMax), N(1e9), N(1e9), R(taxMax)},
        {"1000000001", R(moneyMax), R(qtyMax), R(stockMax), R(taxMax)},
        {"-999999999.99", N(-999999999.99), N(-999999999.99), W(whole), R(taxMin)},
        {"-1000000000", R(moneyMin), N(-1e9), N(-1e9), R(taxMin)},
        {"100", N(100), N(100), N(100), N(100)},
        {"100.01", N(100.01), N(100.01), W(whole), R(taxMax)},
        {" 7.10 ", N(7.1), N(7.1), W(whole), N(7.1)},
        {"+3", N(3), N(3), N(3), N(3)},
        {".5", N(0.5), N(0.5), W(whole), N(0.5)},
        {"5.", N(5), N(5), N(5), N(5)},
        {"7.0", N(7), N(7), N(7), N(7)},
        {"1E+2", N(100), N(100), N(100), N(100)},
        {"1e-400", N(0), N(0), N(0), N(0)},
        {".", X, X, X, X},
        {"1e", X, X, X, X},
        {"e5", X, X, X, X},
        {"1.2.3", X, X, X, X},
        {"5 5", X, X, X, X},
        {"0x10", X, X, X, X},
        {"1_000", X, X, X, X},
        {QString::fromUtf8("٣"), X, X, X, X},
        // The figure a screen shows for an out-of-range record, saved back unchanged.
        {outOfRangeMark(), R(moneyMax), R(qtyMax), R(stockMax), R(taxMax)},
    };
    // Fields follow the order of the Expected members, so fields[k] pairs with expected[k].
    const NumberField fields[] = {moneyField("Price"), quantityField("Quantity"), stockField("Stock Quantity"),
                                  taxRateField("Tax Rate")};
    for (const auto &c : cases) {
        const Expected expected[] = {c.money, c.quantity, c.stock, c.taxRate};
        for (int k = 0; k < 4; ++k) {
            // Only the first 20 characters go into the trace, so the 400-digit rows stay readable.
            SCOPED_TRACE(c.text.left(20).toStdString() + " as " + fields[k].name.toStdString());
            const NumberReading r = readNumber(c.text, fields[k]);
            EXPECT_EQ(r.kind, expected[k].kind);
            EXPECT_EQ(r.message.toStdString(), expected[k].message);
            if (r.isNumber()) {
                EXPECT_EQ(r.value, expected[k].value);
            }
        }
    }
    QLocale::setDefault(before);
}

// A comma is the decimal mark only where the locale writes one; anywhere else it is refused with a
// message, never dropped (which made "1,5" 15) and never a reason to take 0.
TEST(ReadNumber, ACommaIsTheLocalesDecimalMarkOrRefusedWithAMessage) {
    // Under en_US every comma is refused with usePoint, even "1,000". Under de_DE the comma is the
    // decimal point, so "1,000" is 1 and "1,5e2" is 150, while text that mixes marks or holds more
    // than one comma gets oneMark. A lone comma is not a number, and "1000000000,5" reads and then
    // fails the money limit.
    const char *usePoint = "Price: use a point for decimals (1.5, not 1,5)";
    const char *oneMark = "Price: write one decimal mark and no digit grouping (1234.5 or 1234,5)";
    const struct {
        const char *text;
        Expected enUs, deDe;
    } cases[] = {
        {"1,5", M(usePoint), N(1.5)},
        {" -0,25 ", M(usePoint), N(-0.25)},
        {"1,5e2", M(usePoint), N(150)},
        {"1.5", N(1.5), N(1.5)},
        {"1,000", M(usePoint), N(1)},
        {"1,000.50", M(usePoint), M(oneMark)},
        {"1.000,50", M(usePoint), M(oneMark)},
        {"1,2,3", M(usePoint), M(oneMark)},
        {",", M(usePoint), X},
        {"1,5,", M(usePoint), M(oneMark)},
        {"1000000000,5", M(usePoint), R("Price must be at most 999,999,999.99")},
    };
    for (const auto &[locale, name] : {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "en_US"},
                                       std::pair{QLocale(QLocale::German, QLocale::Germany), "de_DE"}}) {
        // The name is copied by an init-capture because a lambda cannot capture a structured
        // binding before C++20.
        underLocale(locale, [&, name = name] {
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.text) + " under " + name);
                expectReading(readNumber(c.text, moneyField("Price")), std::string(name) == "en_US" ? c.enUs : c.deDe);
            }
        });
    }
}

// A value found stored passes the same range as a typed one: whatever does not fit is "out of
// range", for screens to show and sums to refuse.
TEST(ReadStored, RefusesWhatNoFieldCouldHoldForEveryKind) {
    // Stored values get "is out of range" instead of the typed "must be at most". NaN and infinity
    // also count as out of range here, not as not finite.
    const Expected money = R("Price is out of range"), qty = R("Quantity is out of range"),
                   stock = R("Stock Quantity is out of range"), tax = R("Tax Rate is out of range");
    // Wholeness and range fold into one refusal here. kMoneyLimit fits stock's range but is not
    // whole, so stock reports it out of range.
    const struct {
        double value;
        Expected money, quantity, stock, taxRate;
    } cases[] = {
        {std::nan(""), money, qty, stock, tax},
        {INFINITY, money, qty, stock, tax},
        {-INFINITY, money, qty, stock, tax},
        {9223372036854775807.0, money, qty, stock, tax},
        {1e9, money, N(1e9), N(1e9), tax},
        {kMoneyLimit, N(kMoneyLimit), N(kMoneyLimit), stock, tax},
        {7.5, N(7.5), N(7.5), stock, N(7.5)},
        {-1, N(-1), N(-1), N(-1), tax},
        {-0.0, N(0), N(0), N(0), N(0)},
    };
    const NumberField fields[] = {moneyField("Price"), quantityField("Quantity"), stockField("Stock Quantity"),
                                  taxRateField("Tax Rate")};
    for (const auto &c : cases) {
        const Expected expected[] = {c.money, c.quantity, c.stock, c.taxRate};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::to_string(c.value) + " as " + fields[k].name.toStdString());
            const NumberReading r = readStored(c.value, fields[k]);
            expectReading(r, expected[k]);
            // Equality cannot tell -0.0 from +0.0, so the sign bit is checked directly.
            if (r.isNumber() && r.value == 0) {
                EXPECT_FALSE(std::signbit(r.value)) << "never -0";
            }
        }
    }
}

TEST(WholeNumberText, ShowsAStockPastTheRangeAsOutOfRange) {
    // Up to ±1,000,000,000 the integer prints as digits. 1000000001 and both 64-bit extremes print
    // as the mark.
    EXPECT_EQ(wholeNumberText(12), "12");
    EXPECT_EQ(wholeNumberText(-1000000000), "-1000000000");
    EXPECT_EQ(wholeNumberText(1000000001), outOfRangeMark());
    EXPECT_EQ(wholeNumberText(9223372036854775807LL), outOfRangeMark());
    EXPECT_EQ(wholeNumberText(-9223372036854775807LL - 1), outOfRangeMark());
}

TEST(ReadNumber, ACountNamesItselfWhenNotWhole) {
    const NumberReading r = readNumber("2.5", countField("Capacity"));
    EXPECT_EQ(r.kind, NumberReading::Kind::notWhole);
    EXPECT_EQ(r.message, "Capacity must be a whole number");
    EXPECT_EQ(readNumber("6", countField("Capacity")).value, 6);
}

// Typed money holds cents: a third decimal is named, never rounded away; the range is checked first.
TEST(ReadNumber, TypedMoneyRefusesMoreThanTwoDecimalsAsWritten) {
    // Decimals are counted after the exponent moves the point and trailing zeros are dropped. So
    // "4.7500" and "475e-2" read as 4.75, "4.755e1" gives 47.55, and "1e-9" has nine decimals.
    // Even an exponent of eleven nines gives a decimal refusal, not 0. "1000000000.001" shows that
    // the range check comes first.
    const char *tooMany = "Price must have at most 2 decimals";
    const struct {
        const char *text;
        Expected expected;
    } cases[] = {
        {"4.75", N(4.75)},
        {"4.755", {NumberReading::Kind::tooManyDecimals, 0, tooMany}},
        {"0.001", {NumberReading::Kind::tooManyDecimals, 0, tooMany}},
        {"-1.005", {NumberReading::Kind::tooManyDecimals, 0, tooMany}},
        {"4.7500", N(4.75)},  // zeros past the cents change nothing
        {"475e-2", N(4.75)},  // the exponent moves the point
        {"4.755e1", N(47.55)},
        {"1e-9", {NumberReading::Kind::tooManyDecimals, 0, tooMany}},
        {"1e-99999999999", {NumberReading::Kind::tooManyDecimals, 0, tooMany}},
        {"0e-5", N(0)},
        {"1e2", N(100)},
        {"12", N(12)},
        {"1000000000.001", R("Price must be at most 999,999,999.99")},
        {".", X},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const NumberReading r = readNumber(c.text, typedMoneyField("Price"));
        EXPECT_EQ(r.kind, c.expected.kind);
        EXPECT_EQ(r.message.toStdString(), c.expected.message);
        // isRefused is true exactly when a message is expected, so "." as not-a-number is not
        // refused.
        EXPECT_EQ(r.isRefused(), *c.expected.message != '\0');
        if (r.isNumber()) {
            EXPECT_EQ(r.value, c.expected.value);
        }
    }
    // moneyField has no decimal limit, and withDecimals adds one to any field.
    EXPECT_EQ(readNumber("12.345", moneyField("Price")).value, 12.345) << "imports keep every decimal";
    EXPECT_EQ(readNumber("7.125", withDecimals(taxRateField("Tax Rate"), 2)).message, "Tax Rate must have at most 2 decimals");
}

TEST(ReadNumber, ZeroIsNeverNegativeAndTheFallbackIsTheFields) {
    // valueOr returns its fallback only when the text did not read as a number.
    EXPECT_FALSE(std::signbit(readNumber("-0", moneyField("Price")).value));
    EXPECT_EQ(readNumber("abc", moneyField("Price")).valueOr(4), 4);
    EXPECT_EQ(readNumber("2.5", moneyField("Price")).valueOr(4), 2.5);
}

TEST(IsMoneyInRange, HoldsTheLimitAndRefusesWhatPassesIt) {
    EXPECT_TRUE(isMoneyInRange(kMoneyLimit));
    EXPECT_TRUE(isMoneyInRange(-kMoneyLimit));
    EXPECT_FALSE(isMoneyInRange(1e9));
    EXPECT_FALSE(isMoneyInRange(std::nan("")));
    EXPECT_FALSE(isMoneyInRange(INFINITY));
}

TEST(LimitText, GroupsTheDigitsOfEachLimit) {
    EXPECT_EQ(limitText(kMoneyLimit), "999,999,999.99");
    EXPECT_EQ(limitText(-kMoneyLimit), "-999,999,999.99");
    EXPECT_EQ(limitText(kQuantityLimit), "1,000,000,000");
    EXPECT_EQ(limitText(100), "100");
    EXPECT_EQ(limitText(0), "0");
}

} // namespace
} // namespace tillora

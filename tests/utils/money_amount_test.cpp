#include "utils/money_amount.h"

#include <cmath>

#include <QLocale>
#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(ReadAmount, ReadsSignsBlanksPointsAndExponentsWhateverTheLocale) {
    // A comma locale must not turn "12.5" into 125 or refuse it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {" 7.10 ", 7.1}, {"-5", -5.0}, {"+3", 3.0},  {".5", 0.5},
        {"5.", 5.0},    {"1e2", 100.0},  {"0", 0.0},   {"0.01", 0.01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = readAmount(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
    }
    QLocale::setDefault(before);
}

TEST(ReadAmount, RefusesTextThatIsNoFiniteNumber) {
    for (const char *text : {"", "   ", "abc", "12,5", "1.2.3", "5 5", "NaN", "Infinity", "-Infinity", "1e999", "٣"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readAmount(QString::fromUtf8(text)).has_value());
    }
}

TEST(RoundToCents, KeepsBalancesToTheCentWithHalvesAwayFromZero) {
    const struct {
        double value;
        double cents;
    } cases[] = {
        {0.1 + 0.2 - 0.3, 0.0}, {0.1 + 0.2, 0.3}, {-(0.1 + 0.2), -0.3}, {0.125, 0.13},
        {-0.125, -0.13},        {10.0, 10.0},     {-0.001, 0.0},         {120.004, 120.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundToCents(c.value), c.cents);
    }
    // A balance paid off exactly is plain zero, not a negative zero that could print as "-0.00".
    EXPECT_FALSE(std::signbit(roundToCents(-0.001)));
    EXPECT_FALSE(std::signbit(roundToCents(0.3 - (0.1 + 0.2))));
}

} // namespace
} // namespace tillora

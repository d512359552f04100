/*
 * Pins ULID text: a 48-bit millisecond time followed by ten random bytes, written as 26 Crockford
 * base32 characters. ulidText builds the text and ulidTime reads the time back, so each row checks
 * the round trip. newUlid and uuid take their time from the clock, which ScopedFixedClock fixes;
 * uuidV4 is a separate random form.
 */
#include "utils/ulid.h"

#include <set>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "utils/clock.h"

namespace tillora {
namespace {

struct UlidCase {
    qint64 time;
    UlidRandomness randomness;
    const char *text;
};

TEST(UlidText, EncodesTimeThenRandomnessInCrockfordBase32)
{
    // 26 characters hold 130 bits for 128 bits of data, so the first character is at most 7; with
    // all bits set the text is 7 followed by 25 Z.
    const UlidCase cases[] = {
        {0, {}, "00000000000000000000000000"},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "00000000000000000000000001"},
        {1469918176385, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10, 0x32}, "01ARYZ6S4104HMASW9NF6YY41J"},
        {(qint64(1) << 48) - 1, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, "7ZZZZZZZZZZZZZZZZZZZZZZZZZ"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ulidText(c.time, c.randomness), QLatin1String(c.text));
        EXPECT_EQ(ulidTime(QLatin1String(c.text)), c.time) << c.text;
    }
}

TEST(UlidText, RefusesTimesOutside48Bits)
{
    // Negative times, and times of 2^48 or more, throw std::out_of_range.
    EXPECT_THROW(ulidText(-1, {}), std::out_of_range);
    EXPECT_THROW(ulidText(qint64(1) << 48, {}), std::out_of_range);
}

TEST(NewUlid, CarriesTheClockTimeAndFreshRandomness)
{
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5, 2, 41));
    ScopedFixedClock clock(at);
    static const QRegularExpression canonical(QStringLiteral("^[0-7][0-9A-HJKMNP-TV-Z]{25}$"));
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i) {
        // uuid and newUlid take turns, and both must give a canonical ULID.
        const QString id = i % 2 ? newUlid() : uuid();
        EXPECT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(ulidTime(id), at.toMSecsSinceEpoch());
        seen.insert(id);
    }
    // Same millisecond every time, so only the randomness tells them apart.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UlidTime, RefusesTextThatIsNoUlid)
{
    // Lower-case text is accepted. Wrong length, letters outside the alphabet or a first character
    // above 7 give nullopt.
    EXPECT_EQ(ulidTime("01aryz6s4104hmasw9nf6yy41j"), 1469918176385);
    const char *cases[] = {
        "",
        "01ARYZ6S4104HMASW9NF6YY41",   // 25 characters
        "01ARYZ6S4104HMASW9NF6YY41JX", // 27 characters
        "01ARYZ6S4104HMASW9NF6YY41U",  // U is not a Crockford digit
        "01ARYZ6S4104HMASW9NF6YY4IL",  // nor are I and L
        "80000000000000000000000000",  // more than 128 bits
    };
    for (const char *text : cases)
        EXPECT_EQ(ulidTime(QLatin1String(text)), std::nullopt) << text;
}

TEST(UuidV4, IsARandomVersion4UuidWithoutBraces)
{
    // Lower-case hex with no braces, a version digit of 4 and a variant digit from 8 to b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = uuidV4();
    const QString b = uuidV4();
    EXPECT_TRUE(v4.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(v4.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tillora

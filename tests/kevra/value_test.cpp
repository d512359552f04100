/*
 * Checks kevra's Value, Map and Key types directly, without opening any store. It covers Value
 * kinds staying distinct, Map order, in-place replacement and copy independence, text
 * round-tripping through UTF-8, and key ordering and storage limits. The key-order tests compare
 * defaultKeyComparator against QString's own UTF-16 ordering, both on chosen pairs and on random
 * strings.
 */
#include <random>

#include <gtest/gtest.h>

#include "kevra/error.h"
#include "kevra/key.h"
#include "kevra/value.h"

using namespace kevra;

TEST(Value, KindsStayDistinct) {
    // An integer and a double of the same number are unequal because they are different kinds; the
    // throws below show the strict to* accessors refuse the other kind, while toNumber accepts an
    // int.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_TRUE(Value(10.0).isDouble());
    EXPECT_TRUE(Value(int64_t(10)).isInt());
    EXPECT_TRUE(Value("x").isString());
    EXPECT_TRUE(Value(true).isBool());
    EXPECT_THROW(Value(1).toDouble(), TypeError);
    EXPECT_THROW(Value("1").toInt(), TypeError);
    EXPECT_DOUBLE_EQ(Value(3).toNumber(), 3.0);
}

TEST(Value, MapKeepsInsertionOrderAndSharesOnCopy) {
    Map m;
    m.insert(Value("z"), Value(1));
    m.insert(Value(3), Value(2));
    m.insert(Value("a"), Value(3));
    m.insert(Value("z"), Value(4)); // replaced in place
    ASSERT_EQ(m.size(), 3u);
    // Replacing "z" keeps it at its first position, index 0, and gives it the new value 4, so the
    // size stays 3.
    EXPECT_EQ(m.at(0).first, Value("z"));
    EXPECT_EQ(m.at(0).second, Value(4));
    EXPECT_EQ(m.value("a"), Value(3));
    // value() accepts a plain string or a Value, and the integer key 3 is kept apart from the
    // string keys.
    EXPECT_EQ(m.value(Value(3)), Value(2));
    // The copy grows to four entries while m stays at three, so a change to one never shows in the
    // other.
    Map copy = m;
    copy.insert(Value("new"), Value(true));
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(copy.size(), 4u);
    // Large maps look keys up through an index; it must follow changes.
    Map big;
    for (int i = 0; i < 100; ++i) big.insert(Value(QString::number(i)), Value(i));
    // Removing an entry from the middle, then finding "99" after it, checks that lookups still
    // reach entries past the removed one.
    big.remove(Value("50"));
    EXPECT_FALSE(big.contains("50"));
    EXPECT_EQ(big.value("99"), Value(99));
    EXPECT_EQ(big.size(), 99u);
}

TEST(Value, TextsBecomeTheirUtf8WhateverTheirCharacters) {
    // The cases are empty text, ASCII, a two-byte Latin letter, a supplementary-plane emoji held
    // as a surrogate pair, and Arabic; each must give exactly the bytes of QString::toUtf8.
    const QString cases[] = {QString(), QStringLiteral("Item 42"), QStringLiteral("caf\u00e9"),
                             QString::fromUcs4(U"tea \U0001F375"), QStringLiteral("\u0627\u0644\u0634\u0627\u064a")};
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const Value v(text);
        EXPECT_EQ(QByteArray(v.utf8().data(), qsizetype(v.utf8().size())), text.toUtf8());
        EXPECT_EQ(v.toString(), text);
        // A Value built from a std::string_view over the same UTF-8 bytes must equal the one built
        // from the QString.
        EXPECT_EQ(v, Value(std::string_view(text.toUtf8().constData(), size_t(text.toUtf8().size()))));
    }
}

TEST(Value, MapsAroundTheIndexSizeFindEveryKey) {
    // Sizes on either side of 32 exercise maps just below and above the index size that the test
    // name refers to.
    for (int size : {31, 32, 33, 40}) {
        SCOPED_TRACE(size);
        Map m;
        for (int i = 0; i < size; ++i) m.append(Value(QStringLiteral("field%1").arg(i)), Value(i));
        m.insert(Value("field3"), Value(-3)); // replaced in place, at any size
        ASSERT_EQ(m.size(), size_t(size));
        for (int i = 0; i < size; ++i) EXPECT_EQ(m.value(Value(QStringLiteral("field%1").arg(i))), Value(i == 3 ? -3 : i));
        EXPECT_EQ(m.find("field0")->toInt(), 0);
        // find returns a pointer to the value, or nullptr when the key is absent.
        EXPECT_EQ(m.find("absent"), nullptr);
    }
}

TEST(Key, OrderIsIntegersThenUtf16CodeUnits) {
    std::vector<Key> keys = {Key("b"), Key(10), Key("B"), Key("a"), Key(2)};
    // The comparator returns a negative, zero or positive int. Integers sort first in numeric
    // order, so 2 comes before 10 rather than after it as text would. Strings follow by code unit,
    // so 'B' (0x42) precedes 'a' (0x61).
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return defaultKeyComparator(a, b) < 0; });
    QStringList order;
    for (const Key &k : keys) order << k.toString();
    EXPECT_EQ(order, QStringList({"2", "10", "B", "a", "b"}));

    // U+FF5E sorts after U+1F600 by code point but before it by UTF-16 code units... the other way:
    // the supplementary character's lead surrogate 0xD83D is below 0xFF5E.
    const QString supplementary = QString::fromUcs4(U"\U0001F600");
    const QString bmpHigh = QString(QChar(0xFF5E));
    EXPECT_LT(defaultKeyComparator(Key(supplementary), Key(bmpHigh)), 0);
    // QString's own operator< gives the same answer, which is the ordering the comparator must
    // copy.
    EXPECT_EQ(supplementary < bmpHigh, true);
    EXPECT_LT(defaultKeyComparator(Key("ab"), Key("abc")), 0);
    EXPECT_EQ(defaultKeyComparator(Key("é"), Key("é")), 0);
}

TEST(Key, LimitsAreChecked) {
    // Integer keys are storable from 0 through 4294967295 (2^32 - 1); -1 and 2^32 throw.
    EXPECT_NO_THROW(Key(0).checkStorable());
    EXPECT_NO_THROW(Key(int64_t(4294967295)).checkStorable());
    EXPECT_THROW(Key(-1).checkStorable(), KevraError);
    EXPECT_THROW(Key(int64_t(4294967296)).checkStorable(), KevraError);
    // The string limit counts UTF-8 bytes, not characters. 255 ASCII characters pass and 256 fail,
    // and 128 copies of U+00E9 also fail because each takes two bytes, giving 256.
    EXPECT_NO_THROW(Key(QString(255, 'x')).checkStorable());
    EXPECT_THROW(Key(QString(256, 'x')).checkStorable(), KevraError);
    EXPECT_THROW(Key(QString(128, QChar(0xE9))).checkStorable(), KevraError); // 256 UTF-8 bytes
    // A double cannot become a Key at all: the constructor itself throws.
    EXPECT_THROW(Key(Value(1.5)), KevraError);
}

// String keys sort like QString, which compares UTF-16 code units.
TEST(Key, StringOrderMatchesUtf16UnitsForMixedScripts) {
    // The alphabet mixes one-, two- and three-byte UTF-8 characters, the code points on both sides
    // of the surrogate range (U+D7FF, U+E000), U+FFFD, and supplementary characters up to
    // U+10FFFF. This mix makes random strings exercise surrogate pairs against high BMP units.
    const char32_t alphabet[] = {U'a', U'Z', U'é', U'\u07FF', U'\uD7FF', U'\uE000', U'\uFFFD', U'\U00010000', U'\U0001F600', U'\U0010FFFF'};
    // The fixed seed makes the 5000 pairs the same on every run, so a failure can be reproduced.
    std::mt19937 rng(11);
    auto randomText = [&] {
        std::u32string s;
        // Lengths of 0 to 3 make empty strings and shared prefixes common.
        const size_t n = rng() % 4;
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % std::size(alphabet)];
        return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
    };
    // Only the sign of a comparison is meaningful, so both results are reduced to -1, 0 or 1
    // before comparing.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int i = 0; i < 5000; ++i) {
        const QString a = randomText();
        const QString b = randomText();
        ASSERT_EQ(sign(defaultKeyComparator(Key(a), Key(b))), sign(QString::compare(a, b))) << a.toStdString() << " / " << b.toStdString();
    }
}

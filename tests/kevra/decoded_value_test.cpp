#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/binary/key_strings.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;

// Decoded maps share their key lists and live with their lists and strings in one allocation;
// to the program they must be the very values that were stored.

namespace {

struct Registry : TypeRegistryImpl {
    Registry() { registerBuiltInAdapters(*this); }
};

QByteArray encodeValue(const Value &v) {
    Registry r;
    BinaryWriterImpl w(r, 4);
    w.write(v);
    return QByteArray(w.toBytes().data(), static_cast<qsizetype>(w.size()));
}

Value decodeWith(const QByteArray &b, KeyStrings *table) {
    Registry r;
    BinaryReaderImpl rd(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size()), r, table);
    return rd.read();
}

QByteArray hex(const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

Map bill(int i) {
    Map item{{Value("name"), Value("Espresso")}, {Value("qty"), Value(i)}, {Value("price"), Value(2.5)}};
    return Map{{Value("id"), Value("01J" + QString::number(i))},
               {Value("items"), Value::list({Value(item), Value(item)})},
               {Value("tags"), Value::bytes(QByteArray("\x01\x02", 2))},
               {Value("big"), Value::bigInt(mpz_class("123456789012345678901234567890"))},
               {Value("counts"), Value::intList({1, 2, 3})},
               {Value("note"), Value()}};
}

} // namespace

TEST(DecodedValue, BehavesAsTheMapThatWasStored) {
    KeyStrings table;
    const Map stored = bill(7);
    const Value decoded = decodeWith(encodeValue(Value(stored)), &table);
    ASSERT_TRUE(decoded.isMap());
    const Map m = decoded.toMap();
    EXPECT_EQ(m, stored);
    EXPECT_EQ(decoded.hash(), Value(stored).hash());
    EXPECT_EQ(m.size(), stored.size());
    EXPECT_EQ(m.keys(), stored.keys());
    EXPECT_EQ(m.values(), stored.values());
    ASSERT_NE(m.find("id"), nullptr);
    EXPECT_EQ(*m.find("id"), Value("01J7"));
    EXPECT_EQ(m.value(Value("counts")), Value::intList({1, 2, 3}));
    EXPECT_EQ(m.find("absent"), nullptr);
    // Iterated as pairs, in the stored order.
    size_t i = 0;
    for (const auto &[k, v] : m) {
        EXPECT_EQ(k, stored.at(i).first);
        EXPECT_EQ(v, stored.at(i).second);
        ++i;
    }
    EXPECT_EQ(i, stored.size());
}

TEST(DecodedValue, ChangingACopyLeavesTheDecodedValueAlone) {
    KeyStrings table;
    const Value decoded = decodeWith(encodeValue(Value(bill(1))), &table);
    Map changed = decoded.toMap();
    changed.insert(Value("id"), Value("other"));
    changed.append(Value("extra"), Value(1));
    EXPECT_TRUE(changed.remove(Value("note")));
    EXPECT_EQ(changed.value("id"), Value("other"));
    EXPECT_EQ(decoded.toMap(), bill(1));
    // A second value decoded with the same table shares the key list and not the values.
    const Value second = decodeWith(encodeValue(Value(bill(2))), &table);
    EXPECT_EQ(second.toMap(), bill(2));
    EXPECT_EQ(decoded.toMap(), bill(1));
}

TEST(DecodedValue, PartsOutliveTheValueTheyCameFrom) {
    Value items, id, tags;
    {
        KeyStrings table;
        const Value decoded = decodeWith(encodeValue(Value(bill(3))), &table);
        items = decoded.toMap().value("items");
        id = decoded.toMap().value("id");
        tags = decoded.toMap().value("tags");
    }
    ASSERT_EQ(items.listSize(), 2u);
    EXPECT_EQ(items.toList()[1].toMap().value("qty"), Value(3));
    EXPECT_EQ(id.toString(), "01J3");
    EXPECT_EQ(tags.toBytes(), QByteArray("\x01\x02", 2));
}

TEST(DecodedValue, MapsOfEveryShapeReadAsDecodedPlainly) {
    // A map past the shared-key size, one whose keys are not all strings, one in a list of lists.
    Map big;
    for (int i = 0; i < 70; ++i) big.insert(Value(QString::number(i)), Value(i));
    const Map mixedKeys{{Value(1), Value("one")}, {Value(2.5), Value(true)}, {Value("s"), Value::list({Value(big)})}};
    const Value cases[] = {Value(big), Value(mixedKeys), Value::list({Value::list({Value(mixedKeys)}), Value()}),
                           Value(Map()), Value::list({})};
    KeyStrings table;
    for (const Value &v : cases) {
        SCOPED_TRACE(v.debugString().left(80).toStdString());
        EXPECT_EQ(decodeWith(encodeValue(v), &table), v);
        EXPECT_EQ(decodeWith(encodeValue(v), nullptr), v);
    }
}

TEST(DecodedValue, ARepeatedKeyKeepsItsPlaceAndTheLaterValue) {
    struct Case {
        const char *name;
        const char *bytes;
        std::vector<std::pair<Value, Value>> expected;
    };
    const Case cases[] = {
        {"repeated first key", "0b03000000 0401000000 61 03 01 0401000000 62 03 01 0401000000 61 03 00",
         {{Value("a"), Value(false)}, {Value("b"), Value(true)}}},
        {"a string value replaced by a number", "0b02000000 0401000000 61 0402000000 6f6b 0401000000 61 01 0000000000001440",
         {{Value("a"), Value(5)}}},
        {"NaN keys never repeat", "0b02000000 02 000000000000f87f 00 02 000000000000f87f 00", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyStrings table;
        // Twice with one table: the second finds the layout made by the first.
        for (int pass = 0; pass < 2; ++pass) {
            const Map m = decodeWith(hex(c.bytes), &table).toMap();
            if (c.expected.empty()) {
                EXPECT_EQ(m.size(), 2u);
                continue;
            }
            ASSERT_EQ(m.size(), c.expected.size());
            for (size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(m.at(i).first, c.expected[i].first);
                EXPECT_EQ(m.at(i).second, c.expected[i].second);
            }
        }
    }
}

TEST(DecodedValue, KeysWhoseStoredBytesBeginAlikeAreToldApart) {
    // A key met before is known by its stored bytes: maps whose keys share leading bytes with one
    // before, or with a key of another type, must still read as written, in any order.
    const Value cases[] = {
        Value(Map{{Value("ab"), Value(1)}}),
        Value(Map{{Value("a"), Value("b")}}),
        Value(Map{{Value("a"), Value(1)}, {Value("ab"), Value(2)}}),
        Value(Map{{Value("ab"), Value(1)}, {Value("a"), Value(2)}}),
        Value(Map{{Value(1), Value("x")}, {Value("1"), Value("y")}}),
        Value(Map{{Value("1"), Value("y")}, {Value(1.5), Value("x")}}),
        Value(Map{{Value("createdAt"), Value("2026-12-17")}, {Value("createdAtDay"), Value("2026-12-17")}}),
    };
    KeyStrings table;
    for (int pass = 0; pass < 2; ++pass)
        for (const Value &v : cases) {
            SCOPED_TRACE(v.debugString().toStdString());
            EXPECT_EQ(decodeWith(encodeValue(v), &table), v);
        }
    // A known key longer than what is left is not read past the end.
    EXPECT_THROW(decodeWith(hex("0b01000000 0402000000 61"), &table), RangeError);
}

TEST(DecodedValue, ManyDifferentKeyListsStillDecodeOnceTheTableIsFull) {
    KeyStrings table;
    for (int i = 0; i < 3000; ++i) {
        const Map m{{Value("k" + QString::number(i)), Value(i)}, {Value("v" + QString::number(i)), Value("x")}};
        ASSERT_EQ(decodeWith(encodeValue(Value(m)), &table), Value(m)) << i;
    }
}

TEST(DecodedValue, BrokenTextInADecodedMapIsRefused) {
    KeyStrings table;
    // Bad UTF-8 as a value and as a key met before in good form.
    EXPECT_THROW(decodeWith(hex("0b01000000 0401000000 61 0402000000c328"), &table), FormatError);
    decodeWith(hex("0b01000000 0401000000 61 00"), &table);
    EXPECT_THROW(decodeWith(hex("0b01000000 0401000000 ff 00"), &table), FormatError);
    EXPECT_THROW(decodeWith(hex("0b02000000 0401000000 61 00"), &table), RangeError);
}

// Reading every value lets go of the copy of the file; the box still answers, also after a write
// and a compaction, and from a reopening.
class DecodedBox : public test::StoreTest {};

TEST_F(DecodedBox, KeepsAnsweringOnceEveryValueWasRead) {
    {
        std::vector<std::pair<Key, Value>> entries;
        for (int i = 0; i < 200; ++i) entries.emplace_back(Key(int64_t(i)), Value(bill(i)));
        writeBox("bills", entries);
    }
    BoxPtr box = open("bills");
    const std::vector<Value> all = box->values();
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(all[17], Value(bill(17)));
    EXPECT_EQ(box->get(Key(int64_t(42))), Value(bill(42)));
    for (int i = 0; i < 100; ++i) await(box->put(Key(int64_t(i)), Value(bill(i + 1000))));
    await(box->compact());
    EXPECT_EQ(box->get(Key(int64_t(5))), Value(bill(1005)));
    EXPECT_EQ(box->get(Key(int64_t(150))), Value(bill(150)));
    EXPECT_EQ(box->detachedValues()->value(150), Value(bill(150)));
    EXPECT_EQ(box->values()[199], Value(bill(199)));
    await(box->close());
    BoxPtr again = open("bills");
    EXPECT_EQ(again->get(Key(int64_t(5))), Value(bill(1005)));
    EXPECT_EQ(again->get(Key(int64_t(150))), Value(bill(150)));
    await(again->close());
}

// Reading a large box hands its values out in pieces of a few thousand to whichever worker is
// free; every value must come back once, in key order, whatever piece it fell in.
TEST_F(DecodedBox, EveryValueOfALargeBoxComesBackInKeyOrder) {
    constexpr int kValues = 9001; // more than two pieces, the last one short
    {
        std::vector<std::pair<Key, Value>> entries;
        for (int i = 0; i < kValues; ++i) entries.emplace_back(Key(int64_t(i)), Value(bill(i)));
        writeBox("many", entries);
    }
    BoxPtr box = open("many");
    const std::vector<Value> all = box->values();
    ASSERT_EQ(all.size(), size_t(kValues));
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(all[size_t(i)], Value(bill(i))) << i;
    await(box->close());
}

// Values decoded together share large blocks of memory; each must stay whole for as long as it
// is held, whatever became of the others, the box and its engine.
TEST_F(DecodedBox, EachValueOutlivesTheOthersAndTheBox) {
    // Texts large enough that the values fill several blocks, one of them too large for any.
    auto stored = [](int i) {
        const int size = i == 7 ? (5 << 20) : 30'000 + i;
        return Value(Map{{Value("i"), Value(i)}, {Value("text"), Value(QString(size, QChar('a' + i % 26)))}});
    };
    constexpr int kValues = 220;
    {
        std::vector<std::pair<Key, Value>> entries;
        for (int i = 0; i < kValues; ++i) entries.emplace_back(Key(int64_t(i)), i == 3 ? Value("plain") : stored(i));
        writeBox("texts", entries);
    }
    auto expected = [&](int i) { return i == 3 ? Value("plain") : stored(i); };
    const struct {
        const char *how;
        std::function<std::vector<Value>(const BoxPtr &)> read;
    } reads[] = {
        {"all at once", [](const BoxPtr &box) { return box->values(); }},
        {"one by one",
         [](const BoxPtr &box) {
             std::vector<Value> got;
             for (int i = 0; i < kValues; ++i) got.push_back(box->get(Key(int64_t(i))));
             return got;
         }},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.how);
        std::vector<Value> got;
        {
            KevraImpl other;
            other.init(dir.path());
            BoxPtr box = await(other.openBox("texts"));
            got = read.read(box);
            await(box->close());
        }
        ASSERT_EQ(got.size(), size_t(kValues));
        for (int i = 0; i < kValues; i += 2) got[size_t(i)] = Value();
        for (int i = 1; i < kValues; i += 2) ASSERT_EQ(got[size_t(i)], expected(i)) << i;
        for (int i = 0; i < kValues - 1; ++i) got[size_t(i)] = Value();
        EXPECT_EQ(got.back(), expected(kValues - 1));
    }
}

// A frame's value is decoded once, by whichever thread asks first; one whose decoding failed
// stays encoded and is decoded by the next read.
TEST(EncodedFrame, DecodesOnceOnAnyThreadAndAgainAfterAFailure) {
    Registry registry;
    const Value stored(bill(9));
    const QByteArray bytes = encodeValue(stored);
    BinaryReaderImpl checker(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), registry);
    const auto arena = uint32_t(checker.checkValue());
    auto loaded = std::make_shared<LoadedBytes>(bytes);
    auto source = std::make_shared<const FrameSource>(loaded, registry);
    const FramePtr frame = Frame::encoded(Key("bill"), source, 0, uint32_t(bytes.size()), arena);

    std::vector<const void *> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = frame->value().payloadIdentity(); });
    for (auto &t : threads) t.join();
    EXPECT_TRUE(frame->isDecoded());
    for (const void *p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(frame->value(), stored);

    // The bytes read back from the file come short once, then whole.
    const FramePtr again = Frame::encoded(Key("bill"), source, 0, uint32_t(bytes.size()), arena);
    int reads = 0;
    loaded->release([&](void *data, size_t n, int64_t offset) -> size_t {
        if (reads++ == 0) return 0;
        std::memcpy(data, bytes.constData() + offset, n);
        return n;
    });
    EXPECT_THROW(again->value(), KevraError);
    EXPECT_FALSE(again->isDecoded());
    EXPECT_EQ(again->value(), stored);
}

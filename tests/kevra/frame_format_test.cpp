/*
 * Pins the frame format and value encoding: CRC-32 against its well-known check value and a
 * byte-at-a-time reference, worked frames byte for byte, where frame reading stops on damage, and
 * which intact frames raise. It also covers round trips, type ids and the limits on numbers and
 * nesting. Finally, it requires that loading with values kept encoded refuses exactly what
 * decoding refuses and reads fields alike. Helpers encode through BinaryWriterImpl and decode
 * through BinaryReaderImpl, each with a fresh registry, and decodeAll reads frames back to back
 * and reports where reading stopped.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kevra/backend/frame_io_helper.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/binary/crc32.h"
#include "kevra/error.h"

using namespace kevra;

namespace {

// Drops spaces and bars, so test bytes can be grouped by field where they are written.
QByteArray hex(const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "").replace('|', "")); }

// Each helper builds its own registry, so every encoding and decoding here sees only the built-in
// adapters.
struct Registry : TypeRegistryImpl {
    Registry() { registerBuiltInAdapters(*this); }
};

QByteArray encode(const Frame &f) {
    Registry r;
    BinaryWriterImpl w(r, 16);
    w.writeFrame(f);
    return QByteArray(w.toBytes().data(), static_cast<qsizetype>(w.size()));
}

QByteArray encodeValue(const Value &v) {
    Registry r;
    BinaryWriterImpl w(r, 4);
    w.write(v);
    return QByteArray(w.toBytes().data(), static_cast<qsizetype>(w.size()));
}

Value decodeValue(const QByteArray &b) {
    Registry r;
    BinaryReaderImpl rd(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size()), r);
    return rd.read();
}

// Each frame is read at the offset where the previous one ended; a null frame means damage or a
// torn tail and its start goes to stoppedAt, while -1 means every byte was read as frames.
std::vector<FramePtr> decodeAll(const QByteArray &b, int64_t *stoppedAt = nullptr) {
    Registry r;
    BinaryReaderImpl rd(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size()), r);
    std::vector<FramePtr> out;
    while (rd.availableBytes()) {
        const auto at = static_cast<int64_t>(rd.usedBytes());
        FramePtr f = rd.readFrame(at);
        if (!f) {
            if (stoppedAt) *stoppedAt = at;
            return out;
        }
        out.push_back(f);
    }
    if (stoppedAt) *stoppedAt = -1;
    return out;
}

// A frame of any key and a value given as raw typed-value bytes, with a correct CRC.
QByteArray rawFrame(const QByteArray &keyBytes, const QByteArray &valueBytes) {
    QByteArray body = keyBytes + valueBytes;
    // The length counts the 4-byte length field and the 4-byte CRC besides key and value: a 3-byte
    // key and a 1-byte value give 12.
    const uint32_t length = static_cast<uint32_t>(body.size() + 8);
    QByteArray out(reinterpret_cast<const char *>(&length), 4);
    out += body;
    // The CRC covers the length field and the body, and is computed before the CRC itself is
    // appended.
    const uint32_t crc = Crc32::compute(reinterpret_cast<const uint8_t *>(out.constData()), 0, static_cast<size_t>(out.size()));
    out += QByteArray(reinterpret_cast<const char *>(&crc), 4);
    return out;
}

} // namespace

TEST(Crc32, StandardCheckValueAndTable) {
    const QByteArray check("123456789");
    // The first is the well-known check value of standard CRC-32 over the text 123456789 and the
    // second an entry of its reflected table.
    EXPECT_EQ(Crc32::compute(reinterpret_cast<const uint8_t *>(check.constData()), 0, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32::table()[1], 0x77073096u);
    // Offsets and lengths that do not fall on the eight-byte steps.
    const QByteArray longer = QByteArray("xx") + check + check + "y";
    // The text is 21 bytes long, so lengths run 0, 5, 10 and on up to its end, the empty run
    // included, from each of the offsets 0 to 2.
    for (size_t off = 0; off < 3; ++off)
        for (size_t len = 0; len + off <= static_cast<size_t>(longer.size()); len += 5) {
            // The reference starts from all ones, folds in one byte per table lookup and inverts
            // at the end.
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t i = off; i < off + len; ++i)
                crc = Crc32::table()[(crc ^ static_cast<uint8_t>(longer[static_cast<qsizetype>(i)])) & 0xFF] ^ (crc >> 8);
            EXPECT_EQ(Crc32::compute(reinterpret_cast<const uint8_t *>(longer.constData()), off, len), crc ^ 0xFFFFFFFFu);
        }
}

// Runs of 64 bytes and more take the folding path, whose lanes, 16-byte steps and tail each end
// at their own lengths; every result must match one byte at a time.
TEST(Crc32, LongRunsMatchOneByteAtATime) {
    std::vector<uint8_t> bytes((1 << 20) + 64);
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator keeps each state's high byte, so the megabyte
    // plus 64 bytes is filled the same way on every run.
    for (uint8_t &b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    auto oneByOne = [&](size_t off, size_t len) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = off; i < off + len; ++i) crc = Crc32::table()[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    };
    // Lengths sit one below, at and one above multiples of 16 and 64, plus odd sizes and a full
    // megabyte; the offsets move the start off alignment.
    for (size_t len : {63, 64, 65, 79, 80, 81, 127, 128, 129, 143, 829, 4099, 1 << 20})
        for (size_t off : {0, 1, 7, 13})
            EXPECT_EQ(Crc32::compute(bytes.data(), off, len), oneByOne(off, len)) << "length " << len << " at " << off;
    // A frame's CRC still tells a single flipped bit anywhere in a long run.
    const uint32_t intact = Crc32::compute(bytes.data(), 0, 4099);
    for (size_t at : {0, 63, 64, 2048, 4095, 4098}) {
        // Each flipped bit is restored at once, so the next check sees only its own flip.
        bytes[at] ^= 0x10;
        EXPECT_NE(Crc32::compute(bytes.data(), 0, 4099), intact) << "bit flipped at " << at;
        bytes[at] ^= 0x10;
    }
}

TEST(FrameFormat, WorkedFramesByteForByte) {
    struct Case {
        const char *name;
        Frame frame;
        const char *bytes;
        int64_t length;
    };
    const Case cases[] = {
        {"put true under a", Frame(Key("a"), Value(true)), "0d000000 010161 0301 6e7fa587", 13},
        {"delete 7", Frame::deletion(Key(7)), "0d000000 0007000000 40cb918a", 13},
        {"put 5 under n", Frame(Key("n"), Value(5)), "14000000 01016e 010000000000001440 a61ca104", 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Encoding must give these bytes exactly, and decoding them must give back key, deletion
        // flag, value, the stated length and offset 0.
        EXPECT_EQ(encode(c.frame).toHex(), hex(c.bytes).toHex());
        auto frames = decodeAll(hex(c.bytes));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->key, c.frame.key);
        EXPECT_EQ(frames[0]->deleted, c.frame.deleted);
        EXPECT_EQ(frames[0]->value(), c.frame.value());
        EXPECT_EQ(frames[0]->length, c.length);
        EXPECT_EQ(frames[0]->offset, 0);
    }
    // Checked apart from equality: the value 5 must come back of integer kind.
    EXPECT_TRUE(decodeAll(hex("14000000 01016e 010000000000001440 a61ca104"))[0]->value().isInt());
}

TEST(FrameFormat, DecodingStopsAtFirstDamagedFrame) {
    const QByteArray a = hex("0d000000 010161 0301 6e7fa587");
    const QByteArray n = hex("14000000 01016e 010000000000001440 a61ca104");
    const QByteArray two = a + n;
    // Takes its argument by value, so each case flips a bit in its own copy.
    auto flip = [](QByteArray b, int byte) {
        b[byte] = static_cast<char>(b[byte] ^ 0x10);
        return b;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        size_t frames;
        int64_t stoppedAt;
    };
    // stoppedAt is where the unreadable frame starts: 13 after the first frame, 33 after both (13
    // + 20, the lengths of the worked frames), 0 when the first frame's own length is broken, and
    // -1 for an empty file.
    const Case cases[] = {
        {"empty file", QByteArray(), 0, -1},
        {"one stray byte", two + hex("01"), 2, 33},
        {"three stray bytes", two + hex("010203"), 2, 33},
        {"length 0", a + hex("00000000 00000000"), 1, 13},
        {"length 7", a + hex("07000000 00000000"), 1, 13},
        {"length past the end", a + hex("ff000000 0101610301"), 1, 13},
        {"torn tail", a + n.left(15), 1, 13},
        {"flipped bit in key", a + flip(n, 6), 1, 13},
        {"flipped bit in value", a + flip(n, 14), 1, 13},
        {"flipped bit in crc", a + flip(n, 18), 1, 13},
        {"flipped bit in length", flip(a, 0) + n, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t stopped = 0;
        EXPECT_EQ(decodeAll(c.bytes, &stopped).size(), c.frames);
        EXPECT_EQ(stopped, c.stoppedAt);
    }
}

// Unlike damage, which ends reading with a null frame, a frame whose CRC matches but whose key or
// value cannot be decoded throws.
TEST(FrameFormat, IntactFramesThatCannotDecodeRaise) {
    Registry r;
    auto decode = [&](const QByteArray &b) {
        BinaryReaderImpl rd(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size()), r);
        return rd.readFrame(0);
    };
    try {
        decode(rawFrame(hex("010161"), hex("0d")));
        FAIL() << "no error";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
    }
    try {
        decode(rawFrame(hex("02"), hex("00")));
        FAIL() << "no error";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
    }
    // A string whose count runs past the frame.
    EXPECT_THROW(decode(rawFrame(hex("010161"), hex("04 05000000 6162"))), RangeError);
    // Malformed UTF-8 in a value and in a key.
    EXPECT_THROW(decode(rawFrame(hex("010161"), hex("04 02000000 c328"))), FormatError);
    EXPECT_THROW(decode(rawFrame(hex("0102ff61"), hex("00"))), FormatError);
    // Value bytes the value did not use are skipped.
    FramePtr f = decode(rawFrame(hex("010161"), hex("0301 eeee")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->value(), Value(true));
}

TEST(FrameFormat, ValueRoundTrips) {
    Map mixed;
    mixed.insert(Value(2), Value("two"));
    mixed.insert(Value("b"), Value(1.5));
    mixed.insert(Value(1), Value());
    mixed.insert(Value("a"), Value::list({Value(1), Value("x")}));
    const Value values[] = {
        Value(),
        Value(-12),
        Value(0.1),
        Value(false),
        Value("héllo ☕ 𝄞"),
        Value::bytes(QByteArray("\x00\xff\x10", 3)),
        Value::intList({1, 2, -3}),
        Value::doubleList({1.0, -0.5}),
        Value::boolList({true, false, true}),
        Value::stringList(QStringList{"x", "", "ü"}),
        Value::list({Value(1), Value(), Value(2.0)}),
        Value(mixed),
        Value::dateTime(1700000000123000, true),
        Value::dateTime(-86400000, false),
        Value::dateTimeWithoutTZ(1700000000123000),
        Value::bigInt(mpz_class("-123456789012345678901234567890")),
    };
    for (const Value &v : values) {
        SCOPED_TRACE(v.debugString().toStdString());
        const Value back = decodeValue(encodeValue(v));
        EXPECT_EQ(back, v);
        // Kinds are compared as well as values, so a typed list must not come back as a general
        // one or the reverse.
        EXPECT_EQ(back.kind(), v.kind());
    }
}

TEST(FrameFormat, TypeIdsFollowTheKind) {
    struct Case {
        const char *name;
        Value value;
        uint8_t typeId;
    };
    const Case cases[] = {
        {"null", Value(), 0},
        {"integer", Value(1), 1},
        {"double", Value(1.0), 2},
        {"integer list", Value::intList({1, 2}), 6},
        {"general list of the same integers", Value::list({Value(1), Value(2)}), 10},
        {"integers with a null", Value::list({Value(1), Value()}), 10},
        {"zone-less date-time", Value::dateTimeWithoutTZ(0), 16},
        {"utc date-time", Value::dateTime(0, true), 18},
        {"big integer", Value::bigInt(7), 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The type id is the first byte of an encoded value; a general list keeps its own id even
        // when every item is an integer or one item is null.
        EXPECT_EQ(static_cast<uint8_t>(encodeValue(c.value)[0]), c.typeId);
    }
    EXPECT_EQ(decodeValue(encodeValue(Value::intList({1, 2}))).kind(), Value::Kind::IntList);
    EXPECT_EQ(decodeValue(encodeValue(Value::list({Value(1), Value(2)}))).kind(), Value::Kind::List);
}

TEST(FrameFormat, NumberAndKeyEdges) {
    const int64_t big = (int64_t(1) << 53) + 1;
    // 2^53 + 1 comes back as 2^53, the nearest double to it.
    EXPECT_EQ(decodeValue(encodeValue(Value(big))), Value(int64_t(1) << 53));
    EXPECT_EQ(encode(Frame(Key(""), Value())).mid(4, 2).toHex(), QByteArray("0100"));
    // Microseconds go to milliseconds rounding down, also before the epoch.
    EXPECT_EQ(decodeValue(encodeValue(Value::dateTime(-1500, true))).microsecondsSinceEpoch(), -2000);
    EXPECT_THROW(decodeValue(hex("12 000000000000f07f 01")), RangeError); // infinity ms
    // 8640000000000000 ms is 100,000,000 days; that value itself is accepted, and one millisecond
    // past it is refused.
    const double pastRange = 8640000000000001.0;
    EXPECT_THROW(decodeValue(QByteArray("\x10", 1) + QByteArray(reinterpret_cast<const char *>(&pastRange), 8)), RangeError);
    const double lastDay = 8640000000000000.0;
    EXPECT_NO_THROW(decodeValue(QByteArray("\x10", 1) + QByteArray(reinterpret_cast<const char *>(&lastDay), 8)));
}

TEST(FrameFormat, WriteErrors) {
    try {
        encodeValue(Value::custom("Widget", QByteArray()));
        FAIL() << "no error";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Cannot write, unknown type: Widget. Did you forget to register an adapter?");
        EXPECT_EQ(e.toString(), "KevraError: Cannot write, unknown type: Widget. Did you forget to register an adapter?");
    }
    mpz_class huge;
    mpz_ui_pow_ui(huge.get_mpz_t(), 10, 255); // 256 digits
    // Refused at 256 digits, while 10^255 - 1, the largest number of 255 digits, still encodes.
    EXPECT_THROW(encodeValue(Value::bigInt(huge)), KevraError);
    EXPECT_NO_THROW(encodeValue(Value::bigInt(huge - 1)));
}

TEST(FrameFormat, NestingDepthIsBounded) {
    // Builds `levels` lists, each the only item of the one before, ending in a null.
    auto nested = [](int levels) {
        QByteArray b;
        for (int i = 0; i < levels; ++i) b += QByteArray::fromHex("0a01000000");
        return b + QByteArray::fromHex("00");
    };
    // Exactly kMaxNesting levels still decode; 20000 fails with the bound named in the message.
    EXPECT_EQ(decodeValue(nested(BinaryReaderImpl::kMaxNesting)).kind(), Value::Kind::List);
    try {
        decodeValue(nested(20000));
        FAIL() << "no error";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Cannot read, values are nested more than 256 levels deep.");
    }
    // Maps nest the same way: a map whose only value is a map, and so on.
    QByteArray maps;
    // 300 maps, each holding the next, go past the same bound.
    for (int i = 0; i < 300; ++i) maps += QByteArray::fromHex("0b0100000000");
    EXPECT_THROW(decodeValue(maps + QByteArray::fromHex("00")), KevraError);
}

TEST(FrameFormat, MapWithNaNKeysKeepsEveryEntry) {
    // NaN equals nothing, so none of these keys replaces another.
    const double nan = std::nan("");
    QByteArray b = QByteArray::fromHex("0b");
    const uint32_t n = 2000;
    b += QByteArray(reinterpret_cast<const char *>(&n), 4);
    // Each of the 2000 entries has the NaN double as its key and null as its value.
    for (uint32_t i = 0; i < n; ++i) b += QByteArray("\x02", 1) + QByteArray(reinterpret_cast<const char *>(&nan), 8) + QByteArray("\x00", 1);
    const Value v = decodeValue(b);
    // All 2000 entries are kept, and a lookup by NaN matches none of them.
    EXPECT_EQ(v.toMap().size(), n);
    EXPECT_FALSE(v.toMap().contains(Value(nan)));
}

namespace {

// Turns an outcome into comparable text, either the exception's message or "no error", so two
// paths can be checked to fail alike.
std::string errorText(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Loading keeps values encoded until they are read, so it must refuse exactly what decoding
// refuses, however deep in the value the fault lies, and read back the same values.
TEST(FrameFormat, LoadingChecksWhatDecodingWouldRefuse) {
    const char *broken[] = {
        "0b01000000 0401000000 61 0a02000000 04020000006f6b 0402000000c328", // bad UTF-8 in a list in a map
        "0a01000000 01 000000000000f87f",                                    // a NaN stored as an integer
        "0a05000000 00",                                                     // more items than bytes
        "0601000000 000000000000f87f",                                       // a NaN in an integer list
        "0901000000 02000000c328",                                           // bad UTF-8 in a string list
        "0b01000000 0401000000 61 0d",                                       // a type without an adapter
        "0b01000000 0401000000 ff 00",                                       // bad UTF-8 in a map key
    };
    Registry r;
    for (const char *payload : broken) {
        SCOPED_TRACE(payload);
        const QByteArray bytes = rawFrame(hex("010161"), hex(payload));
        // Decoding must fail first, or the comparison below would prove nothing.
        const std::string decoding = errorText([&] { decodeAll(bytes); });
        ASSERT_NE(decoding, "no error");
        Keystore keystore;
        // framesFromBytes keeps values encoded yet must raise the same message as a full decode,
        // so a fault deep inside a value still surfaces at load time.
        EXPECT_EQ(errorText([&] { FrameHelper::framesFromBytes(bytes, keystore, r); }), decoding);
    }
    QByteArray deep;
    for (int i = 0; i < 300; ++i) deep += hex("0a01000000");
    deep += hex("00");
    const QByteArray deepFrame = rawFrame(hex("010161"), deep);
    Keystore keystore;
    // Nesting 300 levels deep must fail the load with the same message as the decode.
    EXPECT_EQ(errorText([&] { FrameHelper::framesFromBytes(deepFrame, keystore, r); }),
              errorText([&] { decodeAll(deepFrame); }));

    Map nested{{Value("s"), Value("ß")}, {Value(7), Value::list({Value(1.5), Value::intList({1, 2})})}};
    const Value values[] = {Value(nested), Value("x"), Value::stringList({Value("a"), Value("b")}), Value()};
    QByteArray file;
    for (int i = 0; i < 4; ++i) file += encode(Frame(Key(int64_t(i)), values[i]));
    Keystore loaded;
    // A clean file of four frames loads with needed() false, and each value then decodes back
    // unchanged.
    EXPECT_FALSE(FrameHelper::framesFromBytes(file, loaded, r).needed());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.get(Key(int64_t(i)))->value(), values[i]) << i;
}

// Reading one string-keyed field straight from a stored value's bytes must agree with reading it
// from the decoded value. This includes an absent field, a non-map or null value, an integer key
// that only looks like "5", and a key that repeats.
TEST(FrameFormat, FieldOfAStoredMapMatchesTheDecodedMap) {
    Map bill{{Value("id"), Value("01J")},
             {Value("items"), Value::list({Value(Map{{Value("price"), Value(2.5)}})})},
             {Value("createdAt"), Value("2025-03-07T09:05:02.041")},
             {Value(5), Value("int key")}};
    struct Case {
        const char *name;
        QByteArray valueBytes;
        const char *field;
    };
    const Case cases[] = {
        {"after a list of maps", encodeValue(Value(bill)), "createdAt"},
        {"first entry", encodeValue(Value(bill)), "id"},
        {"a list value", encodeValue(Value(bill)), "items"},
        {"absent", encodeValue(Value(bill)), "notes"},
        {"an integer key is no string key", encodeValue(Value(bill)), "5"},
        {"not a map", encodeValue(Value("createdAt")), "createdAt"},
        {"null", encodeValue(Value()), "createdAt"},
        // hand-made: the key repeats, the later value wins as in decoding
        {"repeated key", hex("0b02000000 0401000000 61 03 01 0401000000 61 03 00"), "a"},
    };
    Registry r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keystore loaded;
        ASSERT_FALSE(FrameHelper::framesFromBytes(rawFrame(hex("010161"), c.valueBytes), loaded, r).needed());
        const FramePtr encoded = loaded.get(Key("a"));
        const std::optional<Value> fromBytes = encoded->field(c.field);
        // The reference answer comes from a frame built around the already decoded value.
        const std::optional<Value> fromValue = makeFrame(Key("a"), decodeValue(c.valueBytes))->field(c.field);
        EXPECT_EQ(fromBytes, fromValue);
        // and the same once the frame has been decoded
        encoded->value();
        EXPECT_EQ(encoded->field(c.field), fromValue);
    }
}

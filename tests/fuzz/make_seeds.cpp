// Writes the seed corpus of the fuzz targets: small box files with every kind of value, deletions,
// a torn tail, damaged frames and frames that pass the CRC but fail to decode.
//   kevra_fuzz_make_seeds <directory>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "kevra/binary/binary_writer.h"
#include "kevra/binary/crc32.h"

using kevra::Key;
using kevra::Map;
using kevra::Value;

namespace {

// Builds one seed file in memory. bytes returns the frames written through the writer followed by
// the hand-made frames from raw, whatever order the calls came in.
class BoxFile {
public:
    explicit BoxFile(const kevra::TypeRegistryImpl &registry) : writer_(registry) {}

    // Both methods return the BoxFile, so each seed is built in one chained expression.
    BoxFile &put(const Key &key, const Value &value) {
        writer_.writeFrame(kevra::Frame(key, value));
        return *this;
    }
    BoxFile &remove(const Key &key) {
        writer_.writeFrame(kevra::Frame::deletion(key));
        return *this;
    }
    // A frame around hand-made key and value bytes, with a correct length and CRC.
    BoxFile &raw(const std::string &keyAndValue) {
        // Four zero bytes hold the place of the length field until the size is known.
        std::string frame(4, '\0');
        frame += keyAndValue;
        // The length counts itself and the 4-byte CRC, so 5 bytes of key and value give a 13-byte
        // frame.
        const auto length = static_cast<uint32_t>(frame.size() + 4);
        std::memcpy(frame.data(), &length, 4);
        // The CRC covers the length field and the contents, which is everything before the CRC
        // itself.
        const uint32_t crc = kevra::Crc32::compute(reinterpret_cast<const uint8_t *>(frame.data()), 0, frame.size());
        frame.append(reinterpret_cast<const char *>(&crc), 4);
        extra_ += frame;
        return *this;
    }
    std::string bytes() const { return std::string(writer_.toBytes()) + extra_; }

private:
    kevra::BinaryWriterImpl writer_;
    // Hand-made frames, kept apart from the writer's output.
    std::string extra_;
};

// These give raw bytes in the machine's byte order, for building frame contents by hand.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
std::string f64(double d) { return std::string(reinterpret_cast<const char *>(&d), 8); }
// The key bytes shared by the hand-made frames below.
const std::string intKey7 = std::string("\x00", 1) + u32(7);

bool save(const QString &dir, const char *name, const std::string &bytes) {
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    // Truncate replaces any seed already in the folder. A failed open or a short write returns
    // false.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace

int main(int argc, char **argv) {
    // The exit code is 2 for wrong usage and 1 for a file that cannot be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Creates the directory and its parents if needed. A failure here only shows up when the first
    // save fails.
    QDir().mkpath(dir);
    kevra::TypeRegistryImpl registry;
    // The registry holds the built-in adapters, the same set the fuzz targets decode with.
    kevra::registerBuiltInAdapters(registry);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string longKey(255, 'k');
    std::vector<std::pair<const char *, std::string>> seeds;

    // The keys span 0 to 4294967295, the largest 32-bit unsigned value. The values include 2^53 +
    // 1, the first integer a double cannot hold exactly, as well as NaN, negative infinity and
    // -0.0.
    seeds.emplace_back("scalars.kevra", BoxFile(registry)
                                            .put(0, Value())
                                            .put(1, Value(5))
                                            .put(2, Value((int64_t(1) << 53) + 1))
                                            .put(3, Value(-1.5))
                                            .put(4, Value(nan))
                                            .put(5, Value(-inf))
                                            .put(6, Value(-0.0))
                                            .put(7, Value(true))
                                            .put(4294967295u, Value(false))
                                            .bytes());
    // Covers the empty key and value, multibyte UTF-8 in keys and values, and a key of 255
    // characters.
    seeds.emplace_back("strings.kevra", BoxFile(registry)
                                            .put("", Value(""))
                                            .put("a", Value("plain"))
                                            .put("Ünïcödé €", Value("二十 \xF0\x9F\x8D\xB5"))
                                            .put(Key(std::string_view(longKey)), Value("longest key"))
                                            .bytes());
    seeds.emplace_back("bytes.kevra", BoxFile(registry)
                                          .put("b", Value::bytes(QByteArray("\x00\x01\xfe\xff", 4)))
                                          .put("e", Value::bytes(QByteArray()))
                                          .bytes());
    // Covers each typed list kind, with NaN and -inf among the doubles and an empty int list.
    seeds.emplace_back("typed_lists.kevra",
                       BoxFile(registry)
                           .put("ints", Value::intList({0, -3, int64_t(1) << 40}))
                           .put("doubles", Value::doubleList({0.25, nan, -inf}))
                           .put("bools", Value::boolList({true, false, true}))
                           .put("strings", Value::stringList(QStringList{"x", "", "ÿ"}))
                           .put("empty", Value::intList({}))
                           .bytes());
    // A general list mixes kinds, nests typed lists and maps, and can be empty.
    seeds.emplace_back("general_list.kevra",
                       BoxFile(registry)
                           .put(1, Value::list({Value(1), Value(), Value("two"), Value(3.5)}))
                           .put(2, Value::list({Value::list({Value::intList({1, 2})}), Value(Map{{Value("k"), Value(1)}})}))
                           .put(3, Value::list({}))
                           .bytes());
    Map wide;
    for (int i = 0; i < 20; ++i) wide.insert(Value(i), Value(i * 2)); // past the size that gets a hash index
    // Map keys come in several kinds, including a double and a list, and the nested map repeats a
    // key of the outer one.
    seeds.emplace_back("maps.kevra",
                       BoxFile(registry)
                           .put("order", Value(Map{{Value("name"), Value("Tea")}, {Value("price"), Value(2.5)},
                                                   {Value(3), Value::list({Value(true)})},
                                                   {Value("lines"), Value(Map{{Value("name"), Value("Cake")}})}}))
                           .put("again", Value(Map{{Value("name"), Value("Pie")}, {Value(1.5), Value()},
                                                   {Value::list({Value(1)}), Value(nan)}}))
                           .put("wide", Value(wide))
                           .put("empty", Value(Map()))
                           .bytes());
    seeds.emplace_back("datetimes.kevra",
                       BoxFile(registry)
                           .put("utc", Value::dateTime(1700000000123456, true))
                           .put("local", Value::dateTime(-1500, false))
                           .put("plain", Value::dateTimeWithoutTZ(86400000000))
                           .put("latest", Value::dateTime(8640000000000000LL * 1000, true))
                           .put("earliest", Value::dateTimeWithoutTZ(-8640000000000000LL * 1000))
                           .bytes());
    // Covers zero, a 30-digit negative number and a 255-digit number.
    seeds.emplace_back("bigints.kevra",
                       BoxFile(registry)
                           .put(1, Value::bigInt(mpz_class(0)))
                           .put(2, Value::bigInt(mpz_class("-123456789012345678901234567890")))
                           .put(3, Value::bigInt(mpz_class(std::string(255, '9'))))
                           .bytes());
    // Nothing writes a link list, but the decoder accepts one.
    seeds.emplace_back("link_list.kevra",
                       BoxFile(registry).raw(intKey7 + "\x0c" + u32(2) + "\x05items" + intKey7 + "\x01\x01z").bytes());
    // Overwrites a key, deletes a key that exists and one that never did, then reinserts. The last
    // frame for each key leaves 7 holding 2 and "a" deleted.
    seeds.emplace_back("history.kevra", BoxFile(registry)
                                            .put("a", Value(true))
                                            .put(7, Value(1))
                                            .put("a", Value("again"))
                                            .remove(7)
                                            .remove("missing")
                                            .put(7, Value(2))
                                            .remove("a")
                                            .bytes());

    // Five small frames shared by the damage seeds below.
    const std::string five =
        BoxFile(registry).put(1, Value(1)).put(2, Value("two")).put(3, Value(3.0)).put(4, Value()).put(5, Value(false)).bytes();
    // Frames are at least 8 bytes, so dropping the last 6 bytes leaves the fifth frame incomplete.
    seeds.emplace_back("torn_tail.kevra", five.substr(0, five.size() - 6));
    std::string flipped = five;
    // A bit inside the third frame's value.
    const size_t third = BoxFile(registry).put(1, Value(1)).put(2, Value("two")).bytes().size() + 4 + 5 + 3;
    // XOR with 0x10 flips exactly one bit, and the CRC is left unchanged, so the frame no longer
    // passes its check.
    flipped[third] = static_cast<char>(flipped[third] ^ 0x10);
    seeds.emplace_back("flipped_bit.kevra", flipped);
    // Three bytes after an intact frame, too few for a length field.
    seeds.emplace_back("stray_bytes.kevra", BoxFile(registry).put("n", Value(5)).bytes() + std::string("\x0d\x00\x00", 3));
    // A length field of 7, below the 8 bytes the frame checks require, followed by 8 more bytes.
    seeds.emplace_back("short_length.kevra", u32(7) + std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8));

    // Intact frames whose contents fail to decode.
    seeds.emplace_back("unknown_type.kevra", BoxFile(registry).raw(intKey7 + "\x0d").bytes());
    seeds.emplace_back("bad_key_type.kevra", BoxFile(registry).raw(std::string("\x02\x01x\x00", 4)).bytes());
    seeds.emplace_back("bad_utf8.kevra", BoxFile(registry).raw(intKey7 + "\x04" + u32(2) + "\xc3\x28").bytes());
    seeds.emplace_back("date_out_of_range.kevra", BoxFile(registry).raw(intKey7 + "\x12" + f64(8.64e15 + 1) + "\x01").bytes());
    seeds.emplace_back("bad_bigint.kevra", BoxFile(registry).raw(intKey7 + "\x11\x03" + "1-2").bytes());
    seeds.emplace_back("count_overrun.kevra", BoxFile(registry).raw(intKey7 + "\x06" + u32(1000) + f64(1)).bytes());
    seeds.emplace_back("int_not_finite.kevra", BoxFile(registry).raw(intKey7 + "\x01" + f64(nan)).bytes());

    // Regression: lists nested deeper than the decoder's stack can follow; a load must fail, not crash.
    std::string deep = intKey7;
    // Each pass adds 5 bytes, a one-byte marker and a count of 1, so the contents grow by 20,000
    // bytes before the final byte.
    for (int i = 0; i < 4000; ++i) deep += "\x0a" + u32(1);
    deep += '\0';
    seeds.emplace_back("regression_deep_nesting.kevra", BoxFile(registry).raw(deep).bytes());

    // Stops at the first seed that cannot be written, so a partial corpus ends with exit code 1.
    for (const auto &[name, bytes] : seeds) {
        if (!save(dir, name, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    std::printf("wrote %zu seeds to %s\n", seeds.size(), argv[1]);
    return 0;
}

// Loads the input as a whole box file into a key store and checks the result against a plain
// frame-by-frame reading of the same bytes; then encodes every live frame again and decodes it back.
// Some inputs are loaded a second time inside a file large enough for the multi-threaded load, which
// must keep, return and throw exactly what the frame-by-frame reading does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "fuzz_support.h"
#include "kevra/backend/frame_io_helper.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/binary/crc32.h"
#include "kevra/error.h"
#include "kevra/index/keystore.h"

using kevra_fuzz::check;
using kevra_fuzz::fail;

namespace {

const kevra::TypeRegistryImpl &registry() { return kevra_fuzz::builtInRegistry(); }

std::string encodeValue(const kevra::Value &value) {
    kevra::BinaryWriterImpl writer(registry(), 64);
    writer.write(value);
    return std::string(writer.toBytes());
}

bool sameValue(const kevra::Value &a, const kevra::Value &b) {
    if (a == b) return true;
    return kevra_fuzz::containsNaN(a) && encodeValue(a) == encodeValue(b);
}

// What a load ended with: the recovery offset, or the error it threw.
struct Outcome {
    int64_t recovery = -1;
    bool threw = false;
    const char *errorType = "";
    std::string message;
};

// The offset a load stopped at, -1 when it kept every byte; what it says it dropped must add up.
int64_t stoppedAt(const kevra::Recovery &r, size_t size) {
    check(r.keptBytes >= 0 && r.droppedBytes >= 0 && static_cast<size_t>(r.keptBytes + r.droppedBytes) == size,
          "recovery's kept and dropped bytes are not the file");
    check(r.needed() == (r.droppedBytes > 0), "recovery says it cut but dropped nothing, or the reverse");
    return r.needed() ? r.keptBytes : -1;
}

template <typename Load> Outcome run(Load &&load) {
    Outcome o;
    try {
        o.recovery = load();
    } catch (const kevra::KevraError &e) {
        o = {-1, true, "KevraError", e.what()};
    } catch (const kevra::RangeError &e) {
        o = {-1, true, "RangeError", e.what()};
    } catch (const kevra::FormatError &e) {
        o = {-1, true, "FormatError", e.what()};
    }
    return o;
}

// The reference: one frame after the other until the end, the first frame that is not intact, or
// the first error.
int64_t loadFrameByFrame(const QByteArray &bytes, kevra::Keystore &keystore) {
    kevra::BinaryReaderImpl reader(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   static_cast<size_t>(bytes.size()), registry());
    while (reader.availableBytes() != 0) {
        const auto offset = static_cast<int64_t>(reader.usedBytes());
        kevra::FramePtr frame = reader.readFrame(offset);
        if (!frame) return offset;
        keystore.insert(frame, false);
    }
    return -1;
}

void checkSameOutcome(const Outcome &load, const Outcome &reference) {
    check(load.threw == reference.threw, "load and frame-by-frame reading disagree on failing");
    if (load.threw) {
        check(std::strcmp(load.errorType, reference.errorType) == 0, "load threw another error type");
        check(load.message == reference.message, "load threw another error message");
    } else {
        check(load.recovery == reference.recovery, "load gave another recovery offset");
    }
}

void checkSameContents(const kevra::Keystore &a, const kevra::Keystore &b) {
    check(a.length() == b.length(), "load kept another number of keys");
    auto ib = b.frames().begin();
    for (auto ia = a.frames().begin(); ia != a.frames().end(); ++ia, ++ib) {
        const kevra::Frame &x = *ia.frame();
        const kevra::Frame &y = *ib.frame();
        check(x.key == y.key, "load kept another key");
        check(x.offset == y.offset && x.length == y.length, "load kept another frame of a key");
        check(sameValue(x.value(), y.value()), "load kept another value");
    }
}

void checkRoundTrip(const kevra::Frame &frame) {
    kevra::BinaryWriterImpl writer(registry(), 64);
    int64_t length = 0;
    try {
        length = writer.writeFrame(frame);
    } catch (const kevra::KevraError &) {
        fail("the encoder refused a frame the decoder produced");
    }
    check(length == static_cast<int64_t>(writer.size()), "writeFrame returned a length that is not its size");

    // Anything thrown here escapes on purpose: bytes the encoder wrote must decode.
    kevra::BinaryReaderImpl reader(writer.data(), writer.size(), registry());
    kevra::FramePtr back = reader.readFrame(0);
    check(back != nullptr, "a re-encoded frame is not intact");
    check(reader.usedBytes() == writer.size(), "a re-encoded frame did not decode to its end");
    check(back->key == frame.key, "key changed in the round trip");
    check(back->deleted == frame.deleted, "deletion flag changed in the round trip");
    check(back->length == length, "decoded length differs from the encoded one");
    check(sameValue(back->value(), frame.value()), "value changed in the round trip");
}

void checkIndex(const kevra::Keystore &keystore) {
    size_t count = 0;
    const kevra::Key *previous = nullptr;
    for (auto it = keystore.frames().begin(); it != keystore.frames().end(); ++it) {
        const kevra::FramePtr &frame = it.frame();
        check(frame != nullptr, "index node without a frame");
        check(!frame->deleted, "a deletion frame is live in the index");
        check(it.key() == frame->key, "index key differs from its frame's key");
        check(keystore.get(frame->key) == frame, "lookup does not find the frame the iteration gives");
        if (previous) check(kevra::defaultKeyComparator(*previous, it.key()) < 0, "index not in key order");
        previous = &it.key();
        ++count;
    }
    check(count == keystore.length(), "index length differs from its frames");
}

// Intact frames around the input that make the file big enough to be loaded by several threads.
// Each holds a null and then bytes the value does not use, which a load skips: cheap to decode.
struct Padding {
    std::string before, after;
};

std::string paddingFrame(uint32_t key, size_t unusedBytes) {
    kevra::BinaryWriterImpl writer(registry());
    writer.writeFrame(kevra::Frame(kevra::Key(key), kevra::Value()));
    std::string frame(writer.toBytes());
    frame.resize(frame.size() - 4); // the CRC, written again below
    frame.append(unusedBytes, '\xa5');
    const auto length = static_cast<uint32_t>(frame.size() + 4);
    std::memcpy(frame.data(), &length, 4);
    const uint32_t crc = kevra::Crc32::compute(reinterpret_cast<const uint8_t *>(frame.data()), 0, frame.size());
    frame.append(reinterpret_cast<const char *>(&crc), 4);
    return frame;
}

const Padding &padding() {
    static const Padding *p = [] {
        // Over 1 MiB in some 200 frames: three workers of at least 64 frames, the input in the middle one.
        constexpr uint32_t kFrames = 192;
        auto *pad = new Padding;
        for (uint32_t i = 0; i < kFrames; ++i)
            (i < kFrames / 2 ? pad->before : pad->after) += paddingFrame(3000000000u + i, 5500);
        return pad;
    }();
    return *p;
}

void loadLarge(const uint8_t *data, size_t size) {
    const Padding &pad = padding();
    static std::string big;
    big.assign(pad.before);
    big.append(reinterpret_cast<const char *>(data), size);
    big.append(pad.after);
    const QByteArray bytes = QByteArray::fromRawData(big.data(), static_cast<qsizetype>(big.size()));

    kevra::Keystore loaded, reference;
    const Outcome l = run([&] {
        return stoppedAt(kevra::FrameHelper::framesFromBytes(bytes, loaded, registry()), static_cast<size_t>(bytes.size()));
    });
    const Outcome r = run([&] { return loadFrameByFrame(bytes, reference); });
    checkSameOutcome(l, r);
    if (!l.threw) checkSameContents(loaded, reference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // No copy: reads past the input's end land outside the fuzzer's buffer and are caught.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    kevra::Keystore keystore, reference;
    const Outcome load = run([&] { return stoppedAt(kevra::FrameHelper::framesFromBytes(bytes, keystore, registry()), size); });
    const Outcome expected = run([&] { return loadFrameByFrame(bytes, reference); });
    checkSameOutcome(load, expected);
    if (!load.threw) {
        check(load.recovery == -1 || (load.recovery >= 0 && static_cast<size_t>(load.recovery) < size),
              "recovery offset outside the file");
        checkSameContents(keystore, reference);
    }

    // The frames that loaded before an error are still worth a round trip.
    checkIndex(keystore);
    for (auto it = keystore.frames().begin(); it != keystore.frames().end(); ++it) checkRoundTrip(*it.frame());

    // A large load costs some forty small ones (threads, a megabyte of CRC); one input in eight
    // gets it, picked by its bytes so that a crash reproduces.
    if (std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char *>(data), size)) % 8 == 0)
        loadLarge(data, size);
    return 0;
}
